#include "KestioRendering/PointerGlyph.h"

#include "KestioRendering/PictureSpace.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace kestio {
namespace {

// Glyphs are designed on a 28 x 32 grid, origin top left, four pixels per unit.
constexpr double kPixelsPerUnit = 4;

QPainterPath shapePath(GlyphShape shape)
{
    QPainterPath path;
    switch (shape) {
    case GlyphShape::Arrow:
        path.moveTo(3.5, 3);
        path.lineTo(4.6, 25);
        path.lineTo(10.5, 19.8);
        path.lineTo(15.1, 28.4);
        path.lineTo(19, 26.3);
        path.lineTo(14.4, 17.7);
        path.lineTo(22.5, 17.9);
        path.closeSubpath();
        break;
    case GlyphShape::Hand:
        path.moveTo(8, 17);
        path.lineTo(7.8, 5);
        path.quadTo(10, 0, 12.6, 5);
        path.lineTo(12.6, 13);
        path.quadTo(14.8, 8.5, 17, 13);
        path.quadTo(19.6, 10.1, 21, 14);
        path.quadTo(24.6, 11.8, 25, 17);
        path.quadTo(25.1, 24.2, 22.2, 28.3);
        path.lineTo(10.8, 28.3);
        path.lineTo(3.5, 18.7);
        path.quadTo(0.9, 13.4, 5.9, 15.1);
        path.closeSubpath();
        break;
    case GlyphShape::IBeam:
        path.moveTo(9, 4);
        path.quadTo(12, 3.5, 14, 6.2);
        path.quadTo(16, 3.5, 19, 4);
        path.moveTo(14, 6.2);
        path.lineTo(14, 25.8);
        path.moveTo(9, 28);
        path.quadTo(12, 28.5, 14, 25.8);
        path.quadTo(16, 28.5, 19, 28);
        break;
    }
    return path;
}

// Design point of the pointer position per shape.
QPointF designHotspot(GlyphShape shape)
{
    switch (shape) {
    case GlyphShape::Arrow:
        return {3.5, 3};
    case GlyphShape::Hand:
        return {10, 3};
    case GlyphShape::IBeam:
        return {14, 16};
    }
    return {};
}

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

QPen roundPen(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

std::optional<PointerGlyph> PointerGlyph::draw(GlyphShape shape, GlyphPalette palette)
{
    QImage bitmap(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    bitmap.fill(Qt::transparent);

    const bool dark = palette == GlyphPalette::Outlined && shape != GlyphShape::Hand;
    const QColor fill = grey(dark ? 0.06 : 1.0);
    const QColor stroke = grey(dark ? 1.0 : 0.08);
    const QPainterPath path = shapePath(shape);

    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kPixelsPerUnit, kPixelsPerUnit);
    if (shape == GlyphShape::IBeam) {
        // A thin bar inside a wide outline: the outline first, the bar over it.
        painter.strokePath(path, roundPen(stroke, 4));
        painter.strokePath(path, roundPen(fill, 1.7));
    } else {
        painter.fillPath(path, fill);
        painter.strokePath(path, roundPen(stroke, 1.6));
    }
    painter.end();

    const QPointF design = designHotspot(shape);
    const QPointF hotspot(kPixelsPerUnit * design.x(), kPixelsPerUnit * (32 - design.y()));
    return PointerGlyph(MipmappedImage(std::move(bitmap)), hotspot);
}

std::optional<PointerGlyph> PointerGlyph::make(DemoCursorShape shape, MovieCursorStyle style)
{
    GlyphPalette palette = GlyphPalette::Outlined;
    switch (style) {
    case MovieCursorStyle::Hidden:
        return std::nullopt;
    case MovieCursorStyle::Outlined:
        palette = GlyphPalette::Outlined;
        break;
    case MovieCursorStyle::Light:
        palette = GlyphPalette::Light;
        break;
    }
    GlyphShape glyphShape = GlyphShape::Arrow;
    switch (shape) {
    case DemoCursorShape::Arrow:
        glyphShape = GlyphShape::Arrow;
        break;
    case DemoCursorShape::Hand:
        glyphShape = GlyphShape::Hand;
        break;
    case DemoCursorShape::IBeam:
        glyphShape = GlyphShape::IBeam;
        break;
    }
    return draw(glyphShape, palette);
}

double PointerGlyph::heightOnScreen(const QRectF &in)
{
    return std::max(0.052 * std::min(in.width(), in.height()), 16.0);
}

PositionedGlyph PointerGlyph::positioned(Point at, const QRectF &in) const
{
    const double s = heightOnScreen(in) / kHeight;
    const QPointF target = picture::unitPoint(in, at);
    const QPointF hot = picture::fromBottomLeft(m_hotspot, kHeight);
    const QPointF shift = target - s * hot;
    return {m_image, QTransform(s, 0, 0, s, shift.x(), shift.y())};
}

} // namespace kestio
