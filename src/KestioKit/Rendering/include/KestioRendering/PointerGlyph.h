#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/InteractionSample.h>
#include <KestioDomain/MovieAppearance.h>
#include <KestioRendering/MipmappedImage.h>

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>

namespace kestio {

// The three drawn cursor shapes and the two visible palettes, as the glyph drawing
// knows them; the appearance's enumerations map onto these.
enum class GlyphShape {
    Arrow,
    Hand,
    IBeam
};
enum class GlyphPalette {
    Outlined,
    Light
};

// A glyph laid onto a picture: the glyph's pixels and the transform that takes them
// (top-left origin) into the picture's pixels.
struct PositionedGlyph
{
    MipmappedImage image;
    QTransform transform;
};

// The vector-drawn cursor that replaces the captured pointer. Drawn once per shape
// when a compositor is built, immutable afterwards and shared by every thread that
// composes frames.
class PointerGlyph
{
public:
    static constexpr int kWidth = 112;
    static constexpr int kHeight = 128;

    // Draws the glyph; none when its bitmap cannot be made.
    static std::optional<PointerGlyph> draw(GlyphShape shape, GlyphPalette palette);
    // The glyph of a recorded cursor shape in a movie's cursor style; none for the hidden
    // style.
    static std::optional<PointerGlyph> make(DemoCursorShape shape, MovieCursorStyle style);

    const MipmappedImage &image() const { return m_image; }
    // The pixel of the image that sits on the pointer position, counted from the
    // image's bottom-left corner.
    QPointF hotspot() const { return m_hotspot; }

    // The glyph scaled and moved so its hotspot lies on the unit point `at` (origin top
    // left) of `in`.
    PositionedGlyph positioned(Point at, const QRectF &in) const;

    // The glyph's height on screen for a rectangle: 5.2 % of its shorter side, at
    // least 16 pixels.
    static double heightOnScreen(const QRectF &in);

private:
    PointerGlyph(MipmappedImage image, QPointF hotspot)
        : m_image(std::move(image))
        , m_hotspot(hotspot)
    {}

    MipmappedImage m_image;
    QPointF m_hotspot;
};

} // namespace kestio
