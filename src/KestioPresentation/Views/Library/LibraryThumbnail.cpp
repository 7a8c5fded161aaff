#include <KestioViews/LibraryThumbnail.h>
#include <KestioViews/StudioStyle.h>

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace kestio {

namespace {

QColor mixed(const QColor &from, const QColor &to, qreal t)
{
    auto channel = [t](qreal a, qreal b) {
        return a + (b - a) * t;
    };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())),
                            static_cast<float>(channel(from.alphaF(), to.alphaF())));
}

} // namespace

LibraryThumbnail::LibraryThumbnail(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(kHighlightMilliseconds);
    // The ease-out of the design: a cubic Bézier through (0, 0) and (0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_animation->setEasingCurve(easeOut);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toReal();
        m_owner->update();
    });
}

QRectF LibraryThumbnail::frame(qreal width)
{
    return {0, 0, width, width * 9 / 16};
}

QPainterPath LibraryThumbnail::shape(const QRectF &frame)
{
    QPainterPath path;
    path.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    return path;
}

void LibraryThumbnail::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) {
        return;
    }
    m_highlighted = highlighted;
    m_animation->stop();
    m_animation->setStartValue(m_highlight);
    m_animation->setEndValue(highlighted ? 1.0 : 0.0);
    m_animation->start();
}

void LibraryThumbnail::paint(QPainter &painter,
                             const QRectF &frame,
                             const std::function<void(QPainter &, const QRectF &)> &content) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shape(frame);
    painter.setClipPath(outline);
    painter.fillRect(frame, StudioStyle::well());
    if (content) {
        content(painter, frame);
    }
    painter.setClipping(false);
    // The stroke lies wholly inside the shape: a path inset by half its width.
    const qreal width = 1 + m_highlight;
    const QRectF inner = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal radius = kCornerRadius - width / 2;
    painter.setPen(QPen(mixed(StudioStyle::hairline(), StudioStyle::accent(), m_highlight), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius, radius);
    painter.restore();
}

} // namespace kestio
