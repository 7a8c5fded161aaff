#include <KestioApplication/RecordingSessionStatus.h>

#include <array>

namespace kestio {

namespace {

constexpr std::array<std::string_view, 6> kStateTexts{"starting",
                                                      "ready",
                                                      "stopping",
                                                      "saved",
                                                      "interrupted",
                                                      "failed"};

} // namespace

std::string_view text(RecordingSessionState state)
{
    return kStateTexts.at(static_cast<std::size_t>(state));
}

std::optional<RecordingSessionState> recordingSessionStateFromText(std::string_view text)
{
    for (std::size_t i = 0; i < kStateTexts.size(); ++i) {
        if (kStateTexts[i] == text) {
            return static_cast<RecordingSessionState>(i);
        }
    }
    return std::nullopt;
}

} // namespace kestio
