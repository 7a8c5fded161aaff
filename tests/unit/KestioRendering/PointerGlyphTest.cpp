#include "PixelProbe.h"

#include <KestioRendering/ClickRipple.h>
#include <KestioRendering/MipmappedImage.h>
#include <KestioRendering/PointerGlyph.h>

#include <QPainter>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using test::alphaAt;
using test::colourAt;

QImage render(const PositionedGlyph &glyph, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    glyph.image.draw(painter, glyph.transform);
    painter.end();
    return image;
}

TEST(PointerGlyph, HotspotsAreCountedFromTheBottomLeft)
{
    struct Case
    {
        GlyphShape shape;
        QPointF hotspot;
    };
    const Case cases[] = {{GlyphShape::Arrow, {14, 116}},
                          {GlyphShape::Hand, {40, 116}},
                          {GlyphShape::IBeam, {56, 64}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.shape));
        for (GlyphPalette palette : {GlyphPalette::Outlined, GlyphPalette::Light}) {
            const auto glyph = PointerGlyph::draw(c.shape, palette);
            ASSERT_TRUE(glyph.has_value());
            EXPECT_EQ(glyph->hotspot(), c.hotspot);
            EXPECT_EQ(glyph->image().size(), QSize(112, 128));
        }
    }
}

TEST(PointerGlyph, ArrowTipIsNearTheTopLeftAndColoursFollowThePalette)
{
    const auto outlined = PointerGlyph::draw(GlyphShape::Arrow, GlyphPalette::Outlined);
    const auto light = PointerGlyph::draw(GlyphShape::Arrow, GlyphPalette::Light);
    ASSERT_TRUE(outlined && light);
    const QImage &dark = outlined->image().image();
    const QImage &bright = light->image().image();
    // Inside the arrow's body (design point (7, 14)): a dark fill for outlined, white
    // for light.
    EXPECT_LT(colourAt(dark, 28, 56).red(), 40);
    EXPECT_GT(colourAt(bright, 28, 56).red(), 240);
    EXPECT_EQ(alphaAt(dark, 28, 56), 255);
    // The tip (14, 12 from the top) is covered by the round stroke; the far corner is
    // empty.
    EXPECT_GT(alphaAt(dark, 14, 12), 128);
    EXPECT_EQ(alphaAt(dark, 110, 2), 0);
    EXPECT_EQ(alphaAt(dark, 2, 126), 0);
}

TEST(PointerGlyph, PlacedAtTheCentreTheTipLiesAtTheCentre)
{
    const auto glyph = PointerGlyph::draw(GlyphShape::Arrow, GlyphPalette::Light);
    ASSERT_TRUE(glyph);
    const QRectF content(0, 0, 1920, 1080);
    const PositionedGlyph placed = glyph->positioned({0.5, 0.5}, content);
    EXPECT_DOUBLE_EQ(PointerGlyph::heightOnScreen(content), 56.16);
    EXPECT_DOUBLE_EQ(placed.transform.m11(), 0.43875);
    const QPointF tip = placed.transform.map(QPointF(14, 12));
    EXPECT_NEAR(tip.x(), 960, 1e-9);
    EXPECT_NEAR(tip.y(), 540, 1e-9);

    const QImage image = render(placed, QSize(1920, 1080));
    const QRect drawn = test::opaqueBounds(image, 20);
    // The tip is the top-left of the drawing, give or take the stroke.
    EXPECT_NEAR(drawn.left(), 960, 3);
    EXPECT_NEAR(drawn.top(), 540, 3);
    EXPECT_NEAR(drawn.height(), 0.43875 * (28.4 - 3 + 1.6) * 4, 4);
}

TEST(PointerGlyph, SmallRectanglesGetTheMinimumHeight)
{
    EXPECT_DOUBLE_EQ(PointerGlyph::heightOnScreen(QRectF(0, 0, 200, 150)), 16);
    const auto glyph = PointerGlyph::draw(GlyphShape::IBeam, GlyphPalette::Outlined);
    ASSERT_TRUE(glyph);
    const QRectF content(50, 20, 200, 150);
    const PositionedGlyph placed = glyph->positioned({0, 1}, content);
    const QPointF hot = placed.transform.map(QPointF(56, 64));
    EXPECT_DOUBLE_EQ(hot.x(), 50);
    EXPECT_DOUBLE_EQ(hot.y(), 170);
}

TEST(ClickRipple, RingsFollowTheirAges)
{
    const double base = ClickRipple::baseRadius(QRectF(0, 0, 1280, 720));
    EXPECT_DOUBLE_EQ(base, 43.92);
    EXPECT_DOUBLE_EQ(ClickRipple::baseRadius(QRectF(0, 0, 400, 196)), 12);

    struct Case
    {
        double age;
        double outerRadius, outerOpacity, innerRadius, innerOpacity;
    };
    const double t13 = 0.13 / 0.78;
    const Case cases[] = {
        {0, 0.12 * base, 1, 0, 0},
        {0.13,
         base * (0.12 + 0.88 * (1 - (1 - t13) * (1 - t13))),
         (1 - t13 * t13) * (1 - t13),
         0.74 * 0.12 * base,
         0.72},
        {0.78, 0, 0, 0, 0},
        {-0.01, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.age);
        const auto outer = ClickRipple::outerRing(c.age, base);
        const auto inner = ClickRipple::innerRing(c.age, base);
        EXPECT_NEAR(outer.radius, c.outerRadius, 1e-9);
        EXPECT_NEAR(outer.opacity, c.outerOpacity, 1e-9);
        EXPECT_NEAR(inner.radius, c.innerRadius, 1e-9);
        EXPECT_NEAR(inner.opacity, c.innerOpacity, 1e-9);
    }
}

TEST(ClickRipple, DrawsARingOfTheRadiusAroundTheClick)
{
    QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const double base = ClickRipple::baseRadius(QRectF(frame.rect()));
    const double age = 0.5;
    const auto outer = ClickRipple::outerRing(age, base);
    const QImage drawn = ClickRipple::draw(frame, {0.25, 0.75}, age);
    // The centre (160, 270) stays clear; the near-white ring is at about 0.94 of the
    // radius (its stroke centre lies 228.5 / 256 of the ring picture's half width out).
    EXPECT_EQ(test::alphaAt(drawn, 160, 270), 0);
    const int ringX = int(std::lround(160 + outer.radius * (225.0 / 256)));
    EXPECT_GT(test::alphaAt(drawn, ringX, 270), 20);
    const QRect bounds = test::opaqueBounds(drawn, 0);
    EXPECT_NEAR(bounds.center().x(), 160, 1.5);
    EXPECT_NEAR(bounds.center().y(), 270, 1.5);
    EXPECT_NEAR(bounds.width(), 2 * outer.radius * (244.0 / 256), 3);

    EXPECT_EQ(ClickRipple::draw(frame, {0.5, 0.5}, 0.78), frame);
    EXPECT_EQ(ClickRipple::draw(frame, {0.5, 0.5}, -1), frame);
}

TEST(ClickRipple, OpacityFadesTheRing)
{
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const double young = test::alphaSum(ClickRipple::draw(frame, {0.5, 0.5}, 0.05));
    const double old = test::alphaSum(ClickRipple::draw(frame, {0.5, 0.5}, 0.7));
    EXPECT_GT(young, 0);
    EXPECT_GT(old, 0);
    EXPECT_LT(old, young);
}

} // namespace
} // namespace kestio
