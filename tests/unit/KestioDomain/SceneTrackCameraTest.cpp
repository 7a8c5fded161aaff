#include "SceneTesting.h"

#include <KestioDomain/SceneProjection.h>
#include <KestioDomain/SceneTrack.h>
#include <KestioDomain/TimeGrid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestio {
namespace {

using namespace test;

constexpr double kDefaultDepth = 1.8;
const Rect kUnit = Rect::unitCanvas();

Rect dot(Point p)
{
    return {p, Size{0, 0}};
}

Point centreOf(const Rect &r)
{
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

// Halfway through a camera move from a to b: sizes meet geometrically, centres linearly.
Rect halfway(const Rect &a, const Rect &b)
{
    const double side = std::sqrt(a.size.width * b.size.width);
    const Point c{(centreOf(a).x + centreOf(b).x) / 2, (centreOf(a).y + centreOf(b).y) / 2};
    return {c.x - side / 2, c.y - side / 2, side, side};
}

MovieAppearance appearanceWith(bool focusActions, MovieBackground background = {})
{
    MovieAppearance appearance;
    appearance.focusActions = focusActions;
    appearance.background = std::move(background);
    return appearance;
}

// crop and blend

TEST(SceneTrackCameraTest, CropTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        std::string name;
        Rect subject;
        Rect content;
        double depth;
        Rect expected;
    } cases[] = {
        {"zero-size subject at the default depth",
         dot({0.5, 0.5}),
         kUnit,
         1.8,
         {0.5 - 0.5 / 1.8, 0.5 - 0.5 / 1.8, 1 / 1.8, 1 / 1.8}},
        {"a wide subject fills 94 %",
         {0.25, 0.45, 0.5, 0.1},
         kUnit,
         2,
         {0.5 - 0.25 / 0.94, 0.5 - 0.25 / 0.94, 0.5 / 0.94, 0.5 / 0.94}},
        {"never more than the canvas", {0, 0, 1, 0.2}, kUnit, 2, {0, 0, 1, 1}},
        {"pushed back inside at the far edge", dot({0.95, 0.95}), kUnit, 2, {0.5, 0.5, 0.5, 0.5}},
        {"pushed back inside at the near edge", dot({0.05, 0.1}), kUnit, 2, {0, 0, 0.5, 0.5}},
        {"a non-number centre becomes 0", dot({nan, 0.5}), kUnit, 2, {0, 0.25, 0.5, 0.5}},
        {"carried through the content rectangle",
         dot({0.5, 0}),
         {0.06, 0.06, 0.88, 0.88},
         2,
         {0.25, 0, 0.5, 0.5}},
        {"subject measured on the canvas",
         {0, 0, 0.2, 0.1},
         {0, 0, 2, 1},
         4,
         {0, 0, 0.4 / 0.94, 0.4 / 0.94}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectRectNear(SceneTrack::crop(c.subject, c.content, c.depth), c.expected);
    }
    EXPECT_NEAR(SceneTrack::crop(dot({0.5, 0.5}), kUnit, 1.8).size.width, 0.5556, 1e-4);
    EXPECT_NEAR(SceneTrack::crop({0.25, 0.45, 0.5, 0.1}, kUnit, 2).size.width, 0.5319, 1e-4);
}

TEST(SceneTrackCameraTest, BlendMixesEachComponent)
{
    const Rect a{0, 0, 1, 1};
    const Rect b{0.5, 0.25, 0.5, 0.5};
    EXPECT_EQ(SceneTrack::blend(a, b, 0), a);
    EXPECT_EQ(SceneTrack::blend(a, b, 1), b);
    EXPECT_EQ(SceneTrack::blend(a, b, 0.5), Rect(0.25, 0.125, 0.75, 0.75));
}

// The automatic camera over a small take: a click and typing near the top left, a pause, a
// drag near the bottom right.

class SceneTrackTakeTest : public testing::Test
{
protected:
    const Point m_caret{0.25, 0.32};
    const SceneTrack::Events m_events{std::vector<InteractionSample>{
        move(0.5, {0.2, 0.3}),
        click(1.0, {0.2, 0.3}),
        release(1.1, {0.2, 0.3}),
        typing(2.0, {0.2, 0.3}, m_caret),
        typing(2.5, {0.2, 0.3}, m_caret),
        move(7.5, {0.7, 0.7}),
        drag(8.0, {0.7, 0.7}),
        drag(8.5, {0.8, 0.75}),
        release(8.6, {0.8, 0.75}),
    }};
    const Rect m_near{0.2, 0.3, 0.25 - 0.2, 0.32 - 0.3};
    const Rect m_far{0.7, 0.7, 0.8 - 0.7, 0.75 - 0.7};
};

TEST_F(SceneTrackTakeTest, CuesOfTheTake)
{
    const SceneTrack track = m_events.track({0, 20});
    const std::vector<SceneTrack::CameraCue> expected = {{1.0, m_near},
                                                         {5.0, std::nullopt},
                                                         {8.0, m_far},
                                                         {8.6 + 2.5, std::nullopt}};
    EXPECT_EQ(track.cameraCues(), expected);
    // The move without a caret ends the typing caret.
    EXPECT_EQ(track.caretTimes(), (std::vector<double>{2.0, 7.5}));
}

TEST_F(SceneTrackTakeTest, AutomaticCameraPath)
{
    const SceneTrack track = m_events.track({0, 20});
    const MovieAppearance appearance;
    const Rect nearCrop = SceneTrack::crop(m_near, kUnit, kDefaultDepth);
    const Rect farCrop = SceneTrack::crop(m_far, kUnit, kDefaultDepth);
    expectRectNear(nearCrop, {0, 0.31 - 0.5 / 1.8, 1 / 1.8, 1 / 1.8});
    expectRectNear(farCrop, {1 - 1 / 1.8, 1 - 1 / 1.8, 1 / 1.8, 1 / 1.8});

    const struct
    {
        double t;
        Rect expected;
        bool exact;
    } path[] = {
        {0.5, kUnit, true},
        {1.0, kUnit, true}, // at the first cue the move has not begun
        {1.35, halfway(kUnit, nearCrop), false},
        {1.75, nearCrop, true},
        {4.9, nearCrop, true},
        {5.0, nearCrop, true}, // the release cue starts its move
        {5.35, halfway(nearCrop, kUnit), false},
        {5.75, kUnit, true},
        {8.35, halfway(kUnit, farCrop), false},
        {9.0, farCrop, true},
        {11.45, halfway(farCrop, kUnit), false},
        {12.0, kUnit, true},
    };
    for (const auto &step : path) {
        SCOPED_TRACE(testing::Message() << "t = " << step.t);
        const Rect crop = track.automaticViewport(step.t, appearance, kDefaultDepth, kUnit);
        if (step.exact) {
            EXPECT_EQ(crop, step.expected);
        } else {
            expectRectNear(crop, step.expected, 1e-9);
        }
        const SceneTrack::CameraFrame frame =
            track.camera(step.t, appearance, kDefaultDepth, kUnit, BrowserFraming::original());
        EXPECT_EQ(frame.crop, crop);
        EXPECT_EQ(frame.focus, centreOf(crop));
        EXPECT_FALSE(frame.segment);
        EXPECT_EQ(frame.weight, 0);
    }
}

TEST_F(SceneTrackTakeTest, LaterCueTakesOverARunningMove)
{
    // Two subjects 0.5 s apart: the second move starts before the first has finished.
    const SceneTrack track = makeTrack({click(1.0, {0.2, 0.2}), click(1.75, {0.8, 0.8})}, {0, 20});
    ASSERT_EQ(track.cueTimes(), (std::vector<double>{1.0, 1.25, 4.25}));
    const Rect a = SceneTrack::crop(dot({0.2, 0.2}), kUnit, 2);
    const Rect b = SceneTrack::crop(dot({0.8, 0.8}), kUnit, 2);
    const double t = 1.6;
    const double shareB = quinticEase((t - 1.25) / 0.7);
    const double shareA = quinticEase((t - 1.0) / 0.7) - shareB;
    const double side = std::exp(shareA * std::log(a.size.width) + shareB * std::log(b.size.width));
    const Point c{0.5 + shareA * (centreOf(a).x - 0.5) + shareB * (centreOf(b).x - 0.5),
                  0.5 + shareA * (centreOf(a).y - 0.5) + shareB * (centreOf(b).y - 0.5)};
    expectRectNear(track.automaticViewport(t, MovieAppearance(), 2, kUnit),
                   {c.x - side / 2, c.y - side / 2, side, side},
                   1e-12);
}

TEST_F(SceneTrackTakeTest, AutomaticCameraOffShowsTheWholeCanvas)
{
    const SceneTrack track = m_events.track({0, 20});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        std::string name;
        bool focusActions;
        double depth;
    } cases[] = {
        {"focus actions off", false, kDefaultDepth},
        {"depth 1", true, 1},
        {"depth below 1", true, 0.5},
        {"depth not a number", true, nan},
        {"infinite depth", true, std::numeric_limits<double>::infinity()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const double t : {1.5, 3.0, 9.0}) {
            EXPECT_EQ(track.automaticViewport(t, appearanceWith(c.focusActions), c.depth, kUnit),
                      kUnit);
        }
    }
    // A zoom shot still zooms.
    const SceneTrack zoomed =
        m_events.track({0, 20},
                       std::vector<ZoomSegment>{zoom(2, 4, ZoomPosition::fixed({0.5, 0.5}), 2.0)});
    EXPECT_EQ(zoomed.viewport(3, appearanceWith(false), kDefaultDepth), Rect(0.25, 0.25, 0.5, 0.5));
    EXPECT_EQ(zoomed.viewport(5, appearanceWith(false), kDefaultDepth), kUnit);
}

// Manual shots

TEST_F(SceneTrackTakeTest, FollowCursorShotLooksAtTheCaretAndEasesIn)
{
    const std::vector<ZoomSegment> zooms = {zoom(2.0, 4.0)};
    const SceneTrack track = m_events.track({0, 20}, zooms);
    const MovieAppearance appearance;
    const Rect zoomCrop = SceneTrack::crop(dot(m_caret), kUnit, kDefaultDepth);
    const Rect nearCrop = SceneTrack::crop(m_near, kUnit, kDefaultDepth);

    const SceneTrack::CameraFrame full =
        track.camera(3.0, appearance, kDefaultDepth, kUnit, BrowserFraming::original());
    EXPECT_EQ(full.crop, zoomCrop);
    expectPointNear(full.focus, m_caret);
    ASSERT_TRUE(full.segment);
    EXPECT_EQ(*full.segment, zooms[0]);
    EXPECT_EQ(full.weight, 1);

    // Halfway through the ease-in the automatic crop (here resting on the typing) blends
    // towards the zoom crop, and the focus from its centre towards the caret.
    const double t = 2.0 + 0.175;
    const SceneTrack::CameraFrame easing =
        track.camera(t, appearance, kDefaultDepth, kUnit, BrowserFraming::original());
    EXPECT_NEAR(easing.weight, 0.5, 1e-12);
    expectRectNear(easing.crop, SceneTrack::blend(nearCrop, zoomCrop, easing.weight));
    const Point base = centreOf(nearCrop);
    expectPointNear(easing.focus,
                    {base.x + easing.weight * (m_caret.x - base.x),
                     base.y + easing.weight * (m_caret.y - base.y)});

    // At the shot's end the zoom is over.
    const SceneTrack::CameraFrame after =
        track.camera(4.0, appearance, kDefaultDepth, kUnit, BrowserFraming::original());
    EXPECT_FALSE(after.segment);
    EXPECT_EQ(after.crop, nearCrop);
}

TEST(SceneTrackCameraTest, FixedShotCropsAndDepths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        std::string name;
        Point point;
        std::optional<double> ownDepth;
        double defaultDepth;
        Rect expected;
    } cases[] = {
        {"centre at depth 2", {0.5, 0.5}, 2.0, kDefaultDepth, {0.25, 0.25, 0.5, 0.5}},
        {"corner pushed inside", {0.95, 0.95}, 2.0, kDefaultDepth, {0.5, 0.5, 0.5, 0.5}},
        {"default depth", {0.5, 0.5}, std::nullopt, 4, {0.375, 0.375, 0.25, 0.25}},
        {"default depth below 1", {0.5, 0.5}, std::nullopt, 0.5, kUnit},
        {"default depth not a number", {0.5, 0.5}, std::nullopt, nan, kUnit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SceneTrack track = makeTrack({},
                                           {0, 10},
                                           std::nullopt,
                                           {zoom(1, 5, ZoomPosition::fixed(c.point), c.ownDepth)});
        const SceneTrack::CameraFrame frame =
            track.camera(3, MovieAppearance(), c.defaultDepth, kUnit, BrowserFraming::original());
        EXPECT_EQ(frame.crop, c.expected);
        expectPointNear(frame.focus, c.point);
        EXPECT_EQ(frame.weight, 1);
    }
}

TEST(SceneTrackCameraTest, FollowCursorFallbacksWhileThePointerIsHidden)
{
    const Point centre{0.5, 0.5};
    const struct
    {
        std::string name;
        std::vector<InteractionSample> samples;
        Point expected;
    } cases[] = {
        {"the pointer", {move(1, {0.3, 0.3}), move(2, {0.6, 0.4})}, {0.6, 0.4}},
        {"the caret before the pointer",
         {move(1, {0.3, 0.3}), typing(2.2, {0.3, 0.3}, Point{0.1, 0.9})},
         {0.1, 0.9}},
        {"hidden in the shot: last visible pointer",
         {move(1, {0.3, 0.3}), move(2, {0.6, 0.4}), hidden(3, {0.6, 0.4})},
         {0.6, 0.4}},
        {"hidden in the shot: caret just before it went away",
         {move(1, {0.3, 0.3}),
          typing(2.2, {0.3, 0.3}, Point{0.1, 0.9}),
          hidden(3, {0.3, 0.3}),
          typing(3.5, {0.3, 0.3}, std::nullopt)},
         {0.1, 0.9}},
        {"hidden before the shot", {move(1, {0.3, 0.3}), hidden(2, {0.3, 0.3})}, centre},
        {"only hidden", {hidden(1, {0.3, 0.3})}, centre},
        {"no pointer yet", {move(4.5, {0.3, 0.3})}, centre},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SceneTrack track =
            makeTrack(c.samples, {0, 10}, std::nullopt, {zoom(2.5, 6, {}, 2.0)});
        const SceneTrack::CameraFrame frame =
            track.camera(4, MovieAppearance(), kDefaultDepth, kUnit, BrowserFraming::original());
        expectPointNear(frame.focus, c.expected);
        EXPECT_EQ(frame.crop, SceneTrack::crop(dot(c.expected), kUnit, 2));
    }
}

TEST(SceneTrackCameraTest, PointOffThePageLooksAtTheCropCentre)
{
    BrowserFraming framing;
    framing.page = {0, 0.1, 1, 0.9};
    const Rect bounds = framing.sourceBounds(kUnit);
    const SceneTrack track =
        makeTrack({}, {0, 10}, std::nullopt, {zoom(1, 5, ZoomPosition::fixed({0.5, 0.05}), 2.0)});
    const SceneTrack::CameraFrame off = track.camera(3, MovieAppearance(), 2, bounds, framing);
    EXPECT_EQ(off.focus, centreOf(off.crop));

    const SceneTrack onPage =
        makeTrack({}, {0, 10}, std::nullopt, {zoom(1, 5, ZoomPosition::fixed({0.5, 0.5}), 2.0)});
    const SceneTrack::CameraFrame on = onPage.camera(3, MovieAppearance(), 2, bounds, framing);
    expectPointNear(on.focus, {0.5, bounds.origin.y + bounds.size.height * 0.5});
}

// viewport and projection

TEST(SceneTrackCameraTest, ViewportUsesTheBackgroundContentByDefault)
{
    const SceneTrack track =
        makeTrack({}, {0, 10}, std::nullopt, {zoom(1, 5, ZoomPosition::fixed({0, 0}), 2.0)});
    const MovieAppearance solid =
        appearanceWith(true, MovieBackground::solid(MovieColor(0.1, 0.2, 0.3)));
    // The point (0, 0) of the captured frame sits at (0.06, 0.06) on an inset canvas.
    EXPECT_EQ(track.viewport(3, solid, kDefaultDepth), Rect(0, 0, 0.5, 0.5));
    EXPECT_EQ(track.viewport(3, MovieAppearance(), kDefaultDepth), Rect(0, 0, 0.5, 0.5));
    const SceneTrack centred =
        makeTrack({}, {0, 10}, std::nullopt, {zoom(1, 5, ZoomPosition::fixed({0.75, 0.75}), 4.0)});
    expectRectNear(centred.viewport(3, solid, kDefaultDepth),
                   {0.72 - 0.125, 0.72 - 0.125, 0.25, 0.25});
    expectRectNear(centred.viewport(3, solid, kDefaultDepth, Rect(0, 0, 0.5, 0.5)),
                   {0.375 - 0.125, 0.375 - 0.125, 0.25, 0.25});
}

TEST(SceneTrackCameraTest, ProjectionUsesSourceBoundsForTheCameraAndContentForThePlane)
{
    const std::vector<ZoomSegment> zooms = {
        zoom(1, 5, ZoomPosition::fixed({0.7, 0.6}), 2.0, ZoomRotation(-12, 18, 0))};
    const SceneTrack track = makeTrack({}, {0, 10}, std::nullopt, zooms);
    const MovieAppearance appearance =
        appearanceWith(true, MovieBackground::solid(MovieColor(0.1, 0.2, 0.3)));
    BrowserFraming framing;
    framing.page = {0, 0.1, 1, 0.9};
    const Rect content = appearance.background.contentRect();
    const Size canvas{1920, 1080};

    for (const double t : {0.5, 1.1, 3.0, 4.9}) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        const SceneTrack::CameraFrame frame =
            track.camera(t, appearance, kDefaultDepth, framing.sourceBounds(content), framing);
        const SceneProjection projection =
            track.projection(t, appearance, kDefaultDepth, framing, canvas);
        EXPECT_EQ(projection, SceneProjection(frame, content, canvas));
        EXPECT_EQ(projection.crop(), frame.crop);
        EXPECT_EQ(projection.isTilted(), t > 1 && t < 5);
    }
    EXPECT_EQ(track.projection(3, appearance, kDefaultDepth, canvas),
              track.projection(3, appearance, kDefaultDepth, BrowserFraming::original(), canvas));
}

} // namespace
} // namespace kestio
