#include <KestioViews/LibraryBusyIndicator.h>
#include <KestioViews/StudioStyle.h>

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace kestio {

namespace {

constexpr int kSpokes = 12;

} // namespace

LibraryBusyIndicator::LibraryBusyIndicator(Size size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_turn(makeTurn(this))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int LibraryBusyIndicator::diameter(Size size)
{
    return size == Size::Small ? 16 : 32;
}

QVariantAnimation *LibraryBusyIndicator::makeTurn(QWidget *owner)
{
    auto *turn = new QVariantAnimation(owner);
    turn->setStartValue(0.0);
    turn->setEndValue(1.0);
    turn->setDuration(1000);
    turn->setLoopCount(-1);
    QObject::connect(turn, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return turn;
}

void LibraryBusyIndicator::paint(QPainter &painter, const QRectF &area, qreal phase)
{
    const qreal radius = std::min(area.width(), area.height()) / 2;
    const int lead = static_cast<int>(std::floor(phase * kSpokes)) % kSpokes;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.center());
    QColor colour = StudioStyle::secondaryLabel();
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke `lead` is the brightest; the ones behind it fade.
        const int behind = (lead - i + kSpokes) % kSpokes;
        colour.setAlphaF(static_cast<float>(1.0 - 0.75 * behind / (kSpokes - 1)));
        QPen pen(colour, std::max(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + pen.widthF() / 2));
        painter.restore();
    }
    painter.restore();
}

QSize LibraryBusyIndicator::sizeHint() const
{
    const int side = diameter(m_size);
    return {side, side};
}

void LibraryBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_turn->currentValue().toReal());
}

void LibraryBusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void LibraryBusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

} // namespace kestio
