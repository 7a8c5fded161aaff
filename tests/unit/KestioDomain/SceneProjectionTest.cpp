#include "SceneTesting.h"

#include <KestioDomain/SceneProjection.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace kestio {
namespace {

using namespace test;

const Rect kUnit = Rect::unitCanvas();
const Rect kInset{0.06, 0.06, 0.88, 0.88};
const Size kHd{1920, 1080};

SceneTrack::CameraFrame frameWith(ZoomRotation rotation,
                                  double weight,
                                  Rect crop = Rect::unitCanvas(),
                                  Point focus = {0.5, 0.5})
{
    return {crop, focus, zoom(0, 1, {}, std::nullopt, rotation), weight};
}

TEST(SceneProjectionTest, FlatTable)
{
    const Rect crop{0.25, 0.125, 0.5, 0.5};
    const struct
    {
        std::string name;
        SceneTrack::CameraFrame frame;
        Size canvas;
    } cases[] = {
        {"no segment", {crop, {0.5, 0.5}, std::nullopt, 0}, kHd},
        {"front rotation at full weight", frameWith(ZoomRotation::front(), 1, crop), kHd},
        {"a tilt at weight 0", frameWith(ZoomRotation(0, 18, 0), 0, crop), kHd},
        {"a tilt at negative weight", frameWith(ZoomRotation(12, 18, 5), -0.5, crop), kHd},
        {"front rotation on an unusable canvas", frameWith(ZoomRotation::front(), 1, crop), {0, 0}},
        {"a rejected plane", frameWith(ZoomRotation(0, 18, 0), 10, crop), kHd},
        {"a weight that is not a number",
         frameWith(ZoomRotation(0, 18, 0), std::numeric_limits<double>::quiet_NaN(), crop),
         kHd},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SceneProjection p(c.frame, kInset, c.canvas);
        EXPECT_FALSE(p.isTilted());
        EXPECT_FALSE(p.missingCanvas());
        EXPECT_EQ(p.crop(), crop);
        EXPECT_EQ(p.scale(), 1);
        EXPECT_EQ(p.origin(), (Point{0, 0}));
        EXPECT_EQ(p.project({0.25, 0.125}), (Point{0, 0}));
        EXPECT_EQ(p.project({0.75, 0.625}), (Point{1, 1}));
        EXPECT_EQ(p.unproject({0, 0}), (Point{0.25, 0.125}));
        EXPECT_EQ(p.unproject({1, 1}), (Point{0.75, 0.625}));
    }
    const SceneProjection whole;
    EXPECT_EQ(whole.project({0.3, 0.7}), (Point{0.3, 0.7}));
}

TEST(SceneProjectionTest, TiltGolden)
{
    const SceneProjection p(frameWith(ZoomRotation(0, 18, 0), 1), kInset, kHd);
    ASSERT_TRUE(p.isTilted());
    const SceneProjection::Plane &plane = *p.plane();
    EXPECT_NEAR(plane.a, 0.95106, 1e-5);
    EXPECT_EQ(plane.b, 0);
    EXPECT_EQ(plane.c, 0);
    EXPECT_EQ(plane.d, 1);
    EXPECT_NEAR(plane.k.x, 0.26933, 1e-5);
    EXPECT_EQ(plane.k.y, 0);
    EXPECT_EQ(plane.fit(kInset), 1);
    EXPECT_EQ(p.scale(), 1);
    expectPointNear(p.origin(), {0.5, 0.5});
    expectPointNear(p.project({0, 0}), {-0.04953, -0.07781}, 1e-5);
    expectPointNear(p.project({1, 0}), {0.91909, 0.05934}, 1e-5);

    const std::array<Point, 4> corners = p.warpCorners();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(corners[i], p.project(SceneProjection::kWarpCorners[i])) << i;
    }
    EXPECT_EQ(SceneProjection::kWarpCorners[1], (Point{1, 0}));
    EXPECT_EQ(SceneProjection::kWarpCorners[2], (Point{0, 1}));
}

TEST(SceneProjectionTest, UnusableCanvasIsRemembered)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Size canvases[] = {{0, 1080}, {1920, 0}, {-1, 5}, {nan, 1080}, {1e200, 1e200}};
    const Rect crop{0.25, 0.25, 0.5, 0.5};
    for (const Size canvas : canvases) {
        SCOPED_TRACE(testing::Message() << canvas.width << " x " << canvas.height);
        const SceneProjection p(frameWith(ZoomRotation(0, 18, 0), 1, crop), kInset, canvas);
        EXPECT_FALSE(p.isTilted());
        EXPECT_TRUE(p.missingCanvas());
        EXPECT_EQ(p.project({0.25, 0.25}), (Point{0, 0}));
        EXPECT_FALSE(p.unproject({0.5, 0.5}));
        const SceneProjection::Picking picking{p, BrowserFraming::original(), kUnit, canvas};
        EXPECT_FALSE(picking.sourcePoint({0.5, 0.5}));
    }
}

TEST(SceneProjectionTest, UnprojectUndoesProjectForRandomTilts)
{
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> tilt(-30, 30);
    std::uniform_int_distribution<int> roll(-15, 15);
    std::uniform_real_distribution<double> unit(0, 1);
    int tilted = 0;
    for (int i = 0; i < 300; ++i) {
        const double side = 0.25 + 0.75 * unit(random);
        const Rect crop{(1 - side) * unit(random), (1 - side) * unit(random), side, side};
        const ZoomRotation rotation(tilt(random), tilt(random), roll(random));
        const double weight = i % 10 == 0 ? 1 : unit(random);
        const Size canvas{100 + 3900 * unit(random), 100 + 3900 * unit(random)};
        const SceneProjection p(frameWith(rotation, weight, crop, {unit(random), unit(random)}),
                                i % 2 ? kInset : kUnit,
                                canvas);
        tilted += p.isTilted() ? 1 : 0;
        for (int j = 0; j < 20; ++j) {
            const Point c{unit(random), unit(random)};
            const std::optional<Point> back = p.unproject(p.project(c));
            ASSERT_TRUE(back) << i << " " << j;
            expectPointNear(*back, c, 1e-9);
        }
    }
    EXPECT_GT(tilted, 250);
}

TEST(SceneProjectionTest, FitKeepsTheCanvasInsideTheOutput)
{
    const SceneProjection p(frameWith(ZoomRotation(0, 18, 0), 1), kUnit, kHd);
    ASSERT_TRUE(p.isTilted());
    const double kx = p.plane()->k.x;
    EXPECT_NEAR(p.plane()->fit(kUnit), 1 - kx / 2, 1e-12);
    EXPECT_NEAR(p.scale(), 1 - kx / 2, 1e-12);
    // The near edge of the fitted, unzoomed tilt touches the output's top and bottom.
    expectPointNear(p.project({0, 0}), {0.5 - 0.5 * p.plane()->a, 0}, 1e-12);
    EXPECT_NEAR(p.project({0, 1}).y, 1, 1e-12);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(p.plane()->fit({nan, nan, 1, 1}), 1);
    // A rectangle shrunk to the centre never needs scaling down.
    EXPECT_EQ(p.plane()->fit({0.5, 0.5, 0, 0}), 1);
}

TEST(SceneProjectionTest, FocusStaysInView)
{
    const ZoomRotation rotation(-12, 18, 0);
    const struct
    {
        std::string name;
        Rect crop;
        Point focus;
        Point expected; // where the focus lands on the output
        bool fitted;    // expected is the fitted tilt's position instead
    } cases[] = {
        {"zoomed twofold: the flat position", {0.1, 0.2, 0.5, 0.5}, {0.3, 0.4}, {0.4, 0.4}, false},
        {"zoomed, focus outside the crop: held at the edge",
         {0, 0, 0.5, 0.5},
         {0.9, 0.25},
         {1, 0.5},
         false},
        {"unzoomed: the fitted tilt's position", kUnit, {0.8, 0.3}, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SceneProjection p(frameWith(rotation, 1, c.crop, c.focus), kInset, kHd);
        ASSERT_TRUE(p.isTilted());
        Point expected = c.expected;
        if (c.fitted) {
            const double fit = p.plane()->fit(kInset);
            const Point q = p.plane()->map({c.focus.x - 0.5, c.focus.y - 0.5});
            expected = {fit * q.x + 0.5, fit * q.y + 0.5};
        }
        expectPointNear(p.project(c.focus), expected, 1e-12);
    }
}

TEST(SceneProjectionTest, PlanePointIsNoneBehindTheViewer)
{
    SceneProjection::Plane plane;
    plane.k = {0.5, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(plane.point({2, 0})); // at infinity
    EXPECT_FALSE(plane.point({3, 0})); // behind
    EXPECT_FALSE(plane.point({nan, 0}));
    const std::optional<Point> p = plane.point({0.2, -0.1});
    ASSERT_TRUE(p);
    const Point u{p->x - 0.5, p->y - 0.5};
    expectPointNear(plane.map(u), {0.2, -0.1}, 1e-15);

    const SceneProjection tilted(frameWith(ZoomRotation(0, 18, 0), 1), kInset, kHd);
    EXPECT_FALSE(tilted.unproject({std::numeric_limits<double>::infinity(), 0.5}));
    EXPECT_FALSE(tilted.unproject({0.5, nan}));
}

TEST(SceneProjectionTest, CornerRadius)
{
    EXPECT_NEAR(SceneProjection::cornerRadius(kHd), 23.76, 1e-12);
    EXPECT_NEAR(SceneProjection::cornerRadius({1000, 500}), 11, 1e-12);
    EXPECT_NEAR(SceneProjection::cornerRadius({880, 440}), 9.68, 1e-12);
}

// Picking

TEST(SceneProjectionTest, PickingThroughAFlatWholeCanvas)
{
    const SceneProjection::Picking picking{SceneProjection(),
                                           BrowserFraming::original(),
                                           kUnit,
                                           kHd};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        Point output;
        std::optional<Point> source;
    } cases[] = {
        {{0.5, 0.5}, Point{0.5, 0.5}},
        {{0, 0}, Point{0, 0}},
        {{1, 1}, Point{1, 1}},
        {{1.01, 0.5}, std::nullopt},
        {{0.5, -0.01}, std::nullopt},
        {{nan, 0.5}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.output.x << ", " << c.output.y);
        EXPECT_EQ(picking.sourcePoint(c.output), c.source);
    }
}

TEST(SceneProjectionTest, PickingMissesTheMarginAndTheRoundedCorners)
{
    // A 1000 x 500 canvas frames the movie at (60, 30, 880, 440) with corner radius 9.68.
    const Size canvas{1000, 500};
    const SceneProjection::Picking picking{SceneProjection(),
                                           BrowserFraming::original(),
                                           kInset,
                                           canvas};
    const double r = 9.68;
    const double inward = (r - 0.05) / std::numbers::sqrt2;
    const double outward = (r + 0.05) / std::numbers::sqrt2;
    const struct
    {
        std::string name;
        Point pixel;
        bool picked;
    } cases[] = {
        {"centre", {500, 250}, true},
        {"left margin", {30, 250}, false},
        {"top margin", {500, 20}, false},
        {"the corner pixel", {60.5, 30.5}, false},
        {"top edge beside the corner", {60 + r + 0.01, 30.2}, true},
        {"top left, just inside the arc", {60 + r - inward, 30 + r - inward}, true},
        {"top left, just outside the arc", {60 + r - outward, 30 + r - outward}, false},
        {"bottom right, just inside the arc", {940 - r + inward, 470 - r + inward}, true},
        {"bottom right, just outside the arc", {940 - r + outward, 470 - r + outward}, false},
        {"right edge inside", {939.99, 250}, true},
        {"right edge itself", {940, 250}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Point output{c.pixel.x / canvas.width, c.pixel.y / canvas.height};
        const std::optional<Point> source = picking.sourcePoint(output);
        EXPECT_EQ(source.has_value(), c.picked);
        if (source) {
            expectPointNear(*source, {(output.x - 0.06) / 0.88, (output.y - 0.06) / 0.88}, 1e-12);
        }
    }
    EXPECT_EQ(picking.sourcePoint({0.5, 0.5}), (Point{0.5, 0.5}));
}

TEST(SceneProjectionTest, PickingHonoursTheFraming)
{
    BrowserFraming page;
    page.page = {0, 0.1, 1, 0.9};
    const SceneProjection::Picking onPage{SceneProjection(), page, kUnit, kHd};
    const std::optional<Point> top = onPage.sourcePoint({0.5, 0.01});
    ASSERT_TRUE(top);
    expectPointNear(*top, {0.5, 0.1 + 0.01 * 0.9});

    // A page drawn into the top-left quarter: the rest of the content is off the page.
    BrowserFraming quarter;
    quarter.page = {0.2, 0.2, 0.5, 0.5};
    quarter.placement = {0, 0, 0.5, 0.5};
    const SceneProjection::Picking inQuarter{SceneProjection(), quarter, kUnit, kHd};
    const std::optional<Point> inside = inQuarter.sourcePoint({0.25, 0.25});
    ASSERT_TRUE(inside);
    expectPointNear(*inside, {0.45, 0.45});
    EXPECT_FALSE(inQuarter.sourcePoint({0.75, 0.75}));

    BrowserFraming chrome;
    chrome.chromeRects = {{0, 0, 1, 0.1}};
    const SceneProjection::Picking onChrome{SceneProjection(), chrome, kUnit, kHd};
    EXPECT_FALSE(onChrome.sourcePoint({0.5, 0.05}));
    EXPECT_EQ(onChrome.sourcePoint({0.5, 0.1}), (Point{0.5, 0.1}));
}

TEST(SceneProjectionTest, PickingRunsTheTiltBackwards)
{
    const SceneProjection p(
        frameWith(ZoomRotation(-12, 18, 4), 0.8, {0.2, 0.2, 0.6, 0.6}, {0.5, 0.5}),
        kInset,
        kHd);
    ASSERT_TRUE(p.isTilted());
    const SceneProjection::Picking picking{p, BrowserFraming::original(), kInset, kHd};
    for (const Point source : {Point{0.5, 0.5}, Point{0.3, 0.6}, Point{0.7, 0.35}}) {
        const Point canvasPoint{0.06 + 0.88 * source.x, 0.06 + 0.88 * source.y};
        const std::optional<Point> picked = picking.sourcePoint(p.project(canvasPoint));
        ASSERT_TRUE(picked);
        expectPointNear(*picked, source, 1e-9);
    }
}

} // namespace
} // namespace kestio
