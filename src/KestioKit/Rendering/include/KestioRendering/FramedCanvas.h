#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/MovieAppearance.h>
#include <KestioRendering/PointerGlyph.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <array>
#include <optional>

namespace kestio {

// The paint behind the framed movie, as the canvas draws it. Made from the
// appearance's background by the compositor.
struct CanvasBackground
{
    enum class Kind {
        Original,
        Solid,
        Gradient,
        Image
    };
    Kind kind = Kind::Original;
    QColor first;  // solid colour, or the gradient's bottom-left colour
    QColor second; // the gradient's top-right colour
    QByteArray encodedImage;

    static CanvasBackground from(const MovieBackground &background);
};

// The camera of one frame as the canvas needs it: the crop of a flat zoom, and for a
// tilted frame the four projected canvas corners.
struct CanvasCamera
{
    Rect crop = Rect::unitCanvas();
    // Unit output points (origin top left) of the canvas corners, in this order:
    // top-left (0, 0), top-right (1, 0), bottom-left (0, 1), bottom-right (1, 1).
    std::optional<std::array<Point, 4>> corners;

    bool isTilted() const { return corners.has_value(); }
};

// The movie's picture for one frame, kept as a recipe so it is drawn once, straight
// into the output: part of the source frame laid onto the output rectangle, over a
// dark grey backdrop unless the source fills the rectangle exactly.
struct CanvasPicture
{
    QImage source;
    QRectF sourceRect; // the part of `source` that shows, in its pixels
    QRectF targetRect; // where that part lands, in output pixels
    bool backdrop = false;
    bool showsSource = true;

    // The whole source stretched over an output rectangle of `size`.
    static CanvasPicture whole(QImage source, QSize size);

    // Whether every pixel of the picture's extent ends up opaque.
    bool isOpaque() const;

    // Draws the picture, whose extent is the output rectangle (0, 0, size), through
    // `transform` into the painter.
    void draw(QPainter &painter, QSize size, const QTransform &transform) const;
};

// The backdrop of every output frame and the step that puts the frame's picture onto
// it: background paint, rounded frame, drop shadow, then the camera's zoom or tilt.
// Built once per output size and background, immutable afterwards; any number of
// threads may place frames on one canvas at once. Owns its prepared pictures.
class FramedCanvas
{
public:
    // Decoded background pictures beyond this are treated as undecodable.
    static constexpr qint64 kMaxBackgroundBytes = 256LL * 1024 * 1024;
    static constexpr int kMaxBackgroundSide = 16384;

    FramedCanvas(QSize size, const CanvasBackground &background);

    QRectF bounds() const { return m_bounds; }
    QRectF content() const { return m_content; }
    double radius() const { return m_radius; }
    bool isFramed() const { return !m_mask.isEmpty(); }
    const QImage &boundedPaint() const { return m_paint; }
    // The paint with the frame's flat drop shadow; the paint alone when unframed.
    const QImage &flatBackdrop() const { return m_flatBackdrop; }
    // The rounded frame, in output pixels; empty for the original background.
    const QPainterPath &mask() const { return m_mask; }

    // The finished canvas of one frame.
    QImage place(const CanvasPicture &picture,
                 const PositionedGlyph *cursor,
                 const CanvasCamera &camera) const;

    // The same, drawn into an existing output picture of the canvas's size.
    void placeInto(QImage &output,
                   const CanvasPicture &picture,
                   const PositionedGlyph *cursor,
                   const CanvasCamera &camera) const;

    // The canvas-to-output transform of a flat zoom into a unit crop; identity for the
    // unit crop and for a crop that cannot be zoomed into.
    QTransform zoomTransform(const Rect &crop) const;
    // Takes the framed movie's extent (the output rectangle) into the content rectangle.
    QTransform framingTransform() const;

    // Darkens `output` (premultiplied ARGB) by the soft shadow of `mask` (output pixels)
    // for a corner radius: 0.48 black, blurred with sigma max(0.8 r, 1), lowered by 0.45 r.
    // The blur runs on a picture reduced by up to `maxReduction` times, which a wide blur
    // does not show; pixels inside the convex polygon `covered` are left alone.
    static void drawShadow(QImage &output,
                           const QPainterPath &mask,
                           const QRectF &bounds,
                           double radius,
                           int maxReduction,
                           const QPolygonF &covered);

    // A background picture decoded within the limits above, or null.
    static QImage decodeBackground(const QByteArray &encoded);

private:
    // Output pixels that an opaque framed picture surely covers under a flat zoom.
    QRegion coveredRegion(const QTransform &zoom) const;

    QRectF m_bounds;
    QRectF m_content;
    double m_radius = 0;
    QPainterPath m_mask;
    QImage m_paint;
    QImage m_flatBackdrop;
};

} // namespace kestio
