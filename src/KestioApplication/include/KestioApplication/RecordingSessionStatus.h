#pragma once

#include <KestioApplication/RecordingID.h>
#include <KestioApplication/RecordingSelection.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestio {

// The state word an agent sees for its session; the value is its text.
enum class RecordingSessionState {
    Starting,
    Ready,
    Stopping,
    Saved,
    Interrupted,
    Failed,
};

std::string_view text(RecordingSessionState state);
// Exactly the six texts, case-sensitive; anything else gives none.
std::optional<RecordingSessionState> recordingSessionStateFromText(std::string_view text);

// The status of one agent session. sourceSeconds only with Ready (once a frame was
// captured), duration only with Saved and Interrupted, wasInterrupted exactly with
// Interrupted. No equality.
struct RecordingSessionStatus
{
    RecordingSessionStatus(RecordingID id_,
                           RecordingSessionState state_,
                           std::optional<double> sourceSeconds_ = std::nullopt,
                           std::optional<double> duration_ = std::nullopt,
                           bool wasInterrupted_ = false)
        : id(id_)
        , state(state_)
        , sourceSeconds(sourceSeconds_)
        , duration(duration_)
        , wasInterrupted(wasInterrupted_)
    {}

    RecordingID id;
    RecordingSessionState state = RecordingSessionState::Starting;
    std::optional<double> sourceSeconds;
    std::optional<double> duration;
    bool wasInterrupted = false;
    // With Interrupted, when this process knows why writing stopped (a full disk).
    std::optional<std::string> cause;
};

// What the library remembers of a committed agent session. No equality.
struct SavedRecordingSession
{
    RecordingSelection selection;
    double duration = 0;
    // False when the library's header does not say.
    bool wasInterrupted = false;
};

} // namespace kestio
