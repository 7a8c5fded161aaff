#include "KitTesting.h"

#include <KestioViews/RotationIcon.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QGridLayout>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestio::test {
namespace {

constexpr QSize kSize(62, RotationIcon::kHeight);

QImage drawn(const ZoomRotation &rotation, bool selected, qreal scale)
{
    RotationIcon icon;
    icon.setRotation(rotation);
    icon.setSelected(selected);
    icon.resize(kSize);
    return renderedAt(&icon, scale);
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({largest,
                                std::abs(p.red() - q.red()),
                                std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue()),
                                std::abs(p.alpha() - q.alpha())});
        }
    }
    return largest;
}

// Pixels whose colour is the accent's, give or take antialiasing.
int accentPixels(const QImage &image)
{
    const QColor accent = StudioStyle::accent();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (sameColour(image.pixelColor(x, y), accent, 12)) {
                ++count;
            }
        }
    }
    return count;
}

using RotationIconTest = KitTest;

TEST_F(RotationIconTest, MirroredTiltsDrawPointMirroredIcons)
{
    for (bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        for (qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + " at " + std::to_string(scale));
            const QImage first = drawn(ZoomRotation(-12, 18, 0), false, scale);
            const QImage second = drawn(ZoomRotation(12, -18, 0), false, scale);
            // Turned by half a turn about the centre (the image flipped both ways).
            const QImage turned = first.mirrored(true, true);
            EXPECT_LE(largestDifference(turned, second), 2);
            EXPECT_GT(largestDifference(first, second), 40) << "the two tilts differ";
        }
    }
}

TEST_F(RotationIconTest, TheDotMarksTheSideThatComesCloser)
{
    const QPointF c(31, 17);
    const std::pair<ZoomRotation, std::optional<QPointF>> cases[] = {
        {ZoomRotation::front(), std::nullopt},
        {ZoomRotation(0, 0, 7), c},
        {ZoomRotation(-12, 18, 0), c + QPointF(-17, -11.5)},
        {ZoomRotation(12, -18, 0), c + QPointF(17, 11.5)},
        {ZoomRotation(0, 18, 0), c + QPointF(-14, 0)},
        {ZoomRotation(12, 0, 0), c + QPointF(0, 9)},
        {ZoomRotation(-12, 0, 5), c + QPointF(0, -9)},
    };
    for (const auto &[rotation, expected] : cases) {
        SCOPED_TRACE(std::to_string(rotation.x()) + ", " + std::to_string(rotation.y()) + ", "
                     + std::to_string(rotation.z()));
        EXPECT_EQ(RotationIcon::dot(rotation, c), expected);
    }
    // A negative x widens the top edge, a positive y lengthens the left edge.
    const QPolygonF card = RotationIcon::card(ZoomRotation(-12, 18, 0), c);
    ASSERT_EQ(card.size(), 4);
    EXPECT_GT(card[1].x() - card[0].x(), card[2].x() - card[3].x());
    EXPECT_GT(card[3].y() - card[0].y(), card[2].y() - card[1].y());
}

TEST_F(RotationIconTest, FrontHasNoDotAndOnlyZPutsItInTheCentre)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(accentPixels(drawn(ZoomRotation::front(), false, scale)), 0);
        const QImage z = drawn(ZoomRotation(0, 0, 7), false, scale);
        EXPECT_GT(accentPixels(z), 0);
        EXPECT_TRUE(
            sameColour(pixelAt(z, QPointF(kSize.width() / 2.0, 17)), StudioStyle::accent(), 12));
        // The flat card is the front's: apart from the dot, the two drawings agree.
        const QImage front = drawn(ZoomRotation::front(), false, scale);
        EXPECT_TRUE(sameColour(pixelAt(z, QPointF(10, 17)), pixelAt(front, QPointF(10, 17)), 0));
    }
}

TEST_F(RotationIconTest, SelectionTintsTheTileWithTheAccent)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        const QImage plain = drawn(ZoomRotation::front(), false, 1);
        const QImage chosen = drawn(ZoomRotation::front(), true, 1);
        EXPECT_TRUE(sameColour(pixelAt(plain, QPointF(4, 17)), StudioStyle::canvas(), 1));
        EXPECT_TRUE(sameColour(pixelAt(chosen, QPointF(0.5, 17)), StudioStyle::accent(), 12));
        EXPECT_FALSE(sameColour(pixelAt(chosen, QPointF(4, 17)), StudioStyle::canvas(), 3));
    }
}

} // namespace
} // namespace kestio::test
