#pragma once

#include <KestioDomain/Geometry.h>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The one place where the renderer's picture geometry meets QImage's. Positions of the
// look were first written in a bottom-left, y-up picture space; every picture here is a
// QImage (top-left, y-down) whose pixel (0, 0) is the rectangle's top-left corner.
// Unit points and unit rectangles are normalized with origin top left, like the edit
// model's, so they map straight onto QImage rows.
namespace kestio::picture {

inline QRectF toQt(const Rect &r)
{
    return {r.minX(), r.minY(), r.width(), r.height()};
}

inline QSizeF toQt(const Size &s)
{
    return {s.width, s.height};
}

// The unit point (x, y) of r: x from the left edge, y from the top edge.
inline QPointF unitPoint(const QRectF &r, Point unit)
{
    return {r.left() + r.width() * unit.x, r.top() + r.height() * unit.y};
}

// A unit rectangle (origin top left) placed in r.
inline QRectF unitRect(const QRectF &r, const Rect &unit)
{
    return {r.left() + r.width() * unit.minX(),
            r.top() + r.height() * unit.minY(),
            r.width() * unit.width(),
            r.height() * unit.height()};
}

// A point given in pixels from the bottom-left corner of a picture `height` pixels
// tall, the way glyph hotspots and offsets are given.
inline QPointF fromBottomLeft(QPointF bottomLeftPixels, double height)
{
    return {bottomLeftPixels.x(), height - bottomLeftPixels.y()};
}

// A vertical offset stated upwards-positive, as a QImage offset.
inline double downwards(double upwardsOffset)
{
    return -upwardsOffset;
}

} // namespace kestio::picture
