#pragma once

#include <KestioDomain/Geometry.h>

#include <QImage>
#include <QRectF>

class QPainter;

namespace kestio {

class MipmappedImage;

// The expanding double ring drawn where a click happened. The ring picture is made
// once per process on first use (safe when several threads ask at once) and never
// freed; everything else is stateless.
class ClickRipple
{
public:
    static constexpr double kLifetime = 0.78;
    static constexpr double kInnerDelay = 0.13;
    static constexpr int kRingSize = 256;

    // The shared ring, or null when its bitmap could not be made.
    static const MipmappedImage *ring();

    // The base radius for a picture: 6.1 % of its shorter side, at least 12 pixels.
    static double baseRadius(const QRectF &extent);

    struct Ring
    {
        double radius = 0;
        double opacity = 0;
    };
    // The outer and the inner ring at an age; a ring is absent (opacity 0) outside its
    // time.
    static Ring outerRing(double age, double baseRadius);
    static Ring innerRing(double age, double baseRadius);

    // Draws the ripple of a click at the unit point `at` of `extent` (in the painter's
    // coordinates) `age` seconds after it; nothing outside 0 <= age < 0.78.
    static void draw(QPainter &painter, const QRectF &extent, Point at, double age);
    // The same onto a picture whose extent is its own rectangle.
    static QImage draw(QImage over, Point at, double age);
};

} // namespace kestio
