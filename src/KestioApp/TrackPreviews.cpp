#include "KestioAppCore/TrackPreviews.h"

#include <KestioRendering/TrackPlayer.h>

namespace kestio {

namespace {

class RenderedTrackPreview final : public TrackPreview
{
public:
    explicit RenderedTrackPreview(const std::filesystem::path &path)
        : m_player(path)
    {
        m_player.setOnStatusChanged([this] {
            switch (m_player.status()) {
            case TrackPlayer::Status::Unknown:
                return;
            case TrackPlayer::Status::Ready:
                setStatus(Status::Ready);
                return;
            case TrackPlayer::Status::Failed:
                const std::optional<std::string> text = m_player.failureText();
                setStatus(Status::Failed,
                          text ? std::optional(QString::fromStdString(*text)) : std::nullopt);
                return;
            }
        });
        m_player.setOnEnded([this] { Q_EMIT ended(); });
        m_player.setOnFailedDuringPlayback([this](const std::string &text) {
            Q_EMIT failedDuringPlayback(QString::fromStdString(text));
        });
    }

    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }

private:
    TrackPlayer m_player;
};

} // namespace

std::unique_ptr<TrackPreview> makeTrackPreview(const std::filesystem::path &path)
{
    return std::make_unique<RenderedTrackPreview>(path);
}

} // namespace kestio
