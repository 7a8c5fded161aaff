#include <KestioViews/PlayerView.h>

#include <QPainter>

namespace kestio {

PlayerView::PlayerView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

PlayerView::~PlayerView()
{
    detach();
}

void PlayerView::detach()
{
    if (const std::shared_ptr<PreviewPlayer> old = m_player.lock()) {
        old->removeObserver(m_observer);
    }
    m_player.reset();
    m_observer = 0;
}

void PlayerView::setPlayer(const std::shared_ptr<PreviewPlayer> &player)
{
    if (player == m_player.lock()) {
        return;
    }
    detach();
    if (!player) {
        return;
    }
    m_player = player;
    m_observer = player->addFrameObserver([this] { frameArrived(); });
    m_sentSize = {};
    sendFrameSize();
    // A player that already composed its first frame (a seek before it was shown here).
    if (!player->currentFrame().isNull()) {
        frameArrived();
    }
}

void PlayerView::frameArrived()
{
    const std::shared_ptr<PreviewPlayer> player = m_player.lock();
    if (!player) {
        return;
    }
    QImage frame = player->currentFrame();
    if (frame.isNull()) {
        return;
    }
    // Shared with the player: no copy of the composed frame.
    m_frame = std::move(frame);
    m_newFrame = true;
    update();
}

QSize PlayerView::devicePixels() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void PlayerView::sendFrameSize()
{
    const std::shared_ptr<PreviewPlayer> player = m_player.lock();
    const QSize pixels = devicePixels();
    if (player && pixels != m_sentSize) {
        m_sentSize = pixels;
        player->setFrameSize(pixels);
    }
}

void PlayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sendFrameSize();
}

void PlayerView::paintEvent(QPaintEvent *)
{
    // A window moved to a screen of another scale keeps its logical size, so no resize
    // tells of it; the window is repainted at the new scale.
    sendFrameSize();
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_frame);
    if (m_newFrame) {
        m_newFrame = false;
        ++m_framesPainted;
        Q_EMIT framePainted();
    }
}

} // namespace kestio
