#include <KestioViews/RotationIcon.h>
#include <KestioViews/StudioStyle.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestio {

namespace {

constexpr qreal kCornerRadius = 6;
constexpr qreal kDotDiameter = 5;

// -1, 0 or 1 for the angle's whole degrees.
double sign(double degrees)
{
    const double whole = std::trunc(degrees);
    return whole > 0 ? 1 : whole < 0 ? -1 : 0;
}

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

} // namespace

RotationIcon::RotationIcon(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RotationIcon::setRotation(const ZoomRotation &rotation)
{
    if (rotation == m_rotation) {
        return;
    }
    m_rotation = rotation;
    update();
}

void RotationIcon::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    update();
}

QPolygonF RotationIcon::card(const ZoomRotation &rotation, QPointF centre)
{
    const double sx = sign(rotation.x());
    const double sy = sign(rotation.y());
    const double cx = centre.x();
    const double cy = centre.y();
    return QPolygonF({
        {cx - (14 - 3 * sx), cy - (9 + 2.5 * sy)},
        {cx + (14 - 3 * sx), cy - (9 - 2.5 * sy)},
        {cx + (14 + 3 * sx), cy + (9 - 2.5 * sy)},
        {cx - (14 + 3 * sx), cy + (9 + 2.5 * sy)},
    });
}

std::optional<QPointF> RotationIcon::dot(const ZoomRotation &rotation, QPointF centre)
{
    if (rotation.isFront()) {
        return std::nullopt;
    }
    const double sx = sign(rotation.x());
    const double sy = sign(rotation.y());
    return QPointF(centre.x() - (14 + 3 * sx * sx) * sy, centre.y() + (9 + 2.5 * sy * sy) * sx);
}

QSize RotationIcon::sizeHint() const
{
    return {56, kHeight};
}

QSize RotationIcon::minimumSizeHint() const
{
    return {40, kHeight};
}

void RotationIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The border is stroked inside the tile's edge.
    const qreal border = m_selected ? 2 : 1;
    const QRectF tile = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(m_selected ? StudioStyle::accent() : StudioStyle::hairline(), border));
    painter.setBrush(m_selected ? withOpacity(StudioStyle::accent(), 0.13) : StudioStyle::canvas());
    painter.drawRoundedRect(tile, kCornerRadius - border / 2, kCornerRadius - border / 2);

    const QPointF centre = QRectF(rect()).center();
    QPainterPath outline;
    outline.addPolygon(card(m_rotation, centre));
    outline.closeSubpath();
    painter.setPen(
        QPen(StudioStyle::primary(0.68), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(StudioStyle::primary(0.09));
    painter.drawPath(outline);

    if (const std::optional<QPointF> at = dot(m_rotation, centre)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::accent());
        painter.drawEllipse(*at, kDotDiameter / 2, kDotDiameter / 2);
    }
}

} // namespace kestio
