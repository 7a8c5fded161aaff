#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kestio {

// Listening to one music track, made by the composition root for the music sheet
// (StudioViewServices::makeTrackPreview). The status starts unknown and settles once on
// ready or failed; statusChanged() fires then. Main thread.
class TrackPreview : public QObject
{
    Q_OBJECT

public:
    enum class Status {
        Unknown,
        Ready,
        Failed
    };

    virtual void play() = 0;
    virtual void pause() = 0;

    Status status() const { return m_status; }
    // Why it failed, when the player knows more than "not playable".
    const std::optional<QString> &failureText() const { return m_failureText; }

Q_SIGNALS:
    void statusChanged();
    // The track played to its end.
    void ended();
    // Decoding failed after the track had become ready.
    void failedDuringPlayback(const QString &text);

protected:
    void setStatus(Status status, std::optional<QString> failureText = std::nullopt)
    {
        m_status = status;
        m_failureText = std::move(failureText);
        Q_EMIT statusChanged();
    }

private:
    Status m_status = Status::Unknown;
    std::optional<QString> m_failureText;
};

} // namespace kestio
