#pragma once

#include <KestioPresentation/PreviewPlayer.h>

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace kestio {

// The picture of a preview player: paints the newest frame the player composed, scaled to
// fill the widget with smooth filtering at the device pixel ratio, and repaints only when
// the player says a new frame is there. The player composes at the device pixels the
// picture is shown in, so a well smaller than the movie costs a smaller frame. Holds the
// player weakly, so an old player ends with the controller's last reference; a new player
// keeps the last picture until its own first frame. Takes no mouse events and has no accessible
// element of its own. Main thread.
class PlayerView final : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerView(QWidget *parent = nullptr);
    ~PlayerView() override;

    void setPlayer(const std::shared_ptr<PreviewPlayer> &player);
    std::shared_ptr<PreviewPlayer> player() const { return m_player.lock(); }
    // The picture shown now.
    const QImage &frame() const { return m_frame; }
    // Paints that drew a frame, for measuring.
    std::int64_t framesPainted() const { return m_framesPainted; }

Q_SIGNALS:
    // After a paint that drew a new frame.
    void framePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void frameArrived();
    QSize devicePixels() const;
    void sendFrameSize();
    void detach();

    std::weak_ptr<PreviewPlayer> m_player;
    PreviewPlayer::Observer m_observer = 0;
    QSize m_sentSize; // the frame size last asked of the player
    QImage m_frame;
    bool m_newFrame = false;
    std::int64_t m_framesPainted = 0;
};

} // namespace kestio
