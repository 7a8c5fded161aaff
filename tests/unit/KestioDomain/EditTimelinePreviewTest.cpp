#include "TimelineTestSupport.h"

#include <KestioDomain/EditTimeline.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using test::decisionsWith;
using test::makeTake;

InteractionSample sampleAt(double time, Point point, InteractionKind kind)
{
    return InteractionSample(time, point, kind, DemoCursorShape::Hand);
}

// A browser page over the lower 90 % of the frame, with a chrome bar on its left edge.
DemoTake browserTake(std::vector<InteractionSample> samples)
{
    DemoTake take = makeTake(10, std::move(samples));
    take.browserViewports = {
        BrowserViewportSample(0, Rect(0, 0.1, 1, 0.9), {Rect(0, 0.1, 0.1, 0.1)})};
    return take;
}

EditDecisions chrome(bool hidden)
{
    EditDecisions decisions = EditDecisions::standard();
    decisions.appearance.hidesBrowserChrome = hidden;
    return decisions;
}

void expectSameTrack(const SceneTrack &a, const SceneTrack &b)
{
    EXPECT_EQ(a.pointers(), b.pointers());
    EXPECT_EQ(a.caretChanges(), b.caretChanges());
    EXPECT_EQ(a.cameraCues(), b.cameraCues());
    EXPECT_EQ(a.shots(), b.shots());
}

const std::vector<InteractionSample> &browserSamples()
{
    static const std::vector<InteractionSample> samples = {
        sampleAt(1, {0.5, 0.5}, InteractionKind::Click),
        sampleAt(2, {0.5, 0.05}, InteractionKind::Click),
        sampleAt(3, {0.5, 0.05}, InteractionKind::Typing),
        sampleAt(4, {0.05, 0.15}, InteractionKind::Move),
        sampleAt(5, {0.1, 0.15}, InteractionKind::Move),
        sampleAt(6, {1, 1}, InteractionKind::Selection),
    };
    return samples;
}

TEST(EditTimelinePreviewTest, CameraFollowsThePageSamplesOnlyWhenChromeIsHidden)
{
    const TimeRange run{0, 10};
    const EditTimeline shown(browserTake(browserSamples()), chrome(false));
    expectSameTrack(shown.sceneTrack(run), SceneTrack::Events(browserSamples()).track(run));
    for (const double t : {0.0, 1.0, 5.0, 20.0}) {
        EXPECT_EQ(shown.framing(t), BrowserFraming::original());
    }

    const EditTimeline hidden(browserTake(browserSamples()), chrome(true));
    // Off the page: the click above it turns hidden and typing there is dropped; the page's
    // far corner counts as on it.
    const std::vector<InteractionSample> onPage = {
        sampleAt(1, {0.5, 0.5}, InteractionKind::Click),
        sampleAt(2, {0.5, 0.05}, InteractionKind::Hidden),
        sampleAt(4, {0.05, 0.15}, InteractionKind::Move),
        sampleAt(5, {0.1, 0.15}, InteractionKind::Move),
        sampleAt(6, {1, 1}, InteractionKind::Selection),
    };
    expectSameTrack(hidden.sceneTrack(run), SceneTrack::Events(onPage).track(run));
    EXPECT_EQ(hidden.framing(5).page, Rect(0, 0.1, 1, 0.9));

    // On the display-sized canvas the whole frame is the page and only the chrome is cut: a
    // move on the bar turns hidden, its right edge is not on the bar.
    DemoTake onDisplay = browserTake(browserSamples());
    onDisplay.browserOnDisplay = true;
    const EditTimeline display(onDisplay, chrome(true));
    const std::vector<InteractionSample> offChrome = {
        sampleAt(1, {0.5, 0.5}, InteractionKind::Click),
        sampleAt(2, {0.5, 0.05}, InteractionKind::Click),
        sampleAt(3, {0.5, 0.05}, InteractionKind::Typing),
        sampleAt(4, {0.05, 0.15}, InteractionKind::Hidden),
        sampleAt(5, {0.1, 0.15}, InteractionKind::Move),
        sampleAt(6, {1, 1}, InteractionKind::Selection),
    };
    expectSameTrack(display.sceneTrack(run), SceneTrack::Events(offChrome).track(run));
}

TEST(EditTimelinePreviewTest, WithoutABrowserPageTheCameraFollowsEverySample)
{
    const EditTimeline timeline(makeTake(10, browserSamples()), chrome(true));
    expectSameTrack(timeline.sceneTrack({0, 10}),
                    SceneTrack::Events(browserSamples()).track({0, 10}));
    EXPECT_EQ(timeline.framing(3), BrowserFraming::original());
}

TEST(EditTimelinePreviewTest, SourcePoint)
{
    const Size canvas{1920, 1080};
    const EditTimeline flat(makeTake(10), chrome(false));
    EXPECT_EQ(flat.sourcePoint({0.5, 0.5}, 1, canvas), (Point{0.5, 0.5}));
    EXPECT_EQ(flat.sourcePoint({0.25, 0.75}, 9.99, canvas), (Point{0.25, 0.75}));
    EXPECT_EQ(flat.sourcePoint({0.5, 0.5}, 10, canvas), std::nullopt);
    EXPECT_EQ(flat.sourcePoint({0.5, 0.5}, 11, canvas), std::nullopt);
    EXPECT_EQ(flat.sourcePoint({1.5, 0.5}, 1, canvas), std::nullopt);

    EditDecisions inset = EditDecisions::standard();
    inset.appearance.background = MovieBackground::purple();
    const EditTimeline framed(makeTake(10), inset);
    EXPECT_EQ(framed.sourcePoint({0.03, 0.5}, 1, canvas), std::nullopt);
    const std::optional<Point> centre = framed.sourcePoint({0.5, 0.5}, 1, canvas);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 0.5, 1e-12);
    EXPECT_NEAR(centre->y, 0.5, 1e-12);

    // A fixed zoom at depth 2 in force: the preview's centre is the zoom's centre.
    EditDecisions zoomed = decisionsWith({{0, 1}});
    zoomed.zoomSegments = {
        ZoomSegment(Uuid::random(), {1, 9}, ZoomPosition::fixed({0.25, 0.25}), 2)};
    const EditTimeline zoom(makeTake(10), zoomed);
    const std::optional<Point> picked = zoom.sourcePoint({0.5, 0.5}, 4, canvas);
    ASSERT_TRUE(picked);
    EXPECT_NEAR(picked->x, 0.25, 1e-12);
    EXPECT_NEAR(picked->y, 0.25, 1e-12);
}

TEST(EditTimelinePreviewTest, ZoomPreviewTimeTable)
{
    struct Case
    {
        const char *name;
        std::vector<TimeRange> zooms;
        std::vector<TimeRange> deletions;
        double near;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"near the middle of a lone zoom", {{4, 6}}, {}, 5.01, 150.0 / 30},
        {"a frame inside the fully applied part", {{4, 6}}, {}, 5.5, 165.0 / 30},
        {"before the zoom: the end of its entry ramp", {{4, 6}}, {}, 1, 131.0 / 30},
        {"after the zoom: the start of its exit ramp", {{4, 6}}, {}, 9, 169.0 / 30},
        {"a zoom too short for ramps", {{4, 4.05}}, {}, 4.02, 121.0 / 30},
        {"inside deleted footage", {{4, 6}}, {{3, 7}}, 4, std::nullopt},
        {"cut by a deletion: full weight right after it", {{4, 6}}, {{3, 5}}, 0, 90.0 / 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditDecisions decisions = decisionsWith(c.deletions);
        for (const TimeRange &range : c.zooms) {
            decisions.zoomSegments.emplace_back(Uuid::random(), range);
        }
        const EditTimeline timeline(makeTake(10), decisions);
        EXPECT_EQ(timeline.zoomPreviewTime(timeline.zoomSegments()[0].id(), c.near), c.expected);
    }
    const EditTimeline timeline(makeTake(10));
    EXPECT_EQ(timeline.zoomPreviewTime(Uuid::random(), 1), std::nullopt);
}

TEST(EditTimelinePreviewTest, ZoomPreviewTimeUsesSeamRampsBetweenTouchingZooms)
{
    // Touching zooms ease over 0.175 s at the seam; asked at the seam, the second zoom is
    // fully applied 0.175 s after it, the first whole frame after it is 126.
    EditDecisions decisions = EditDecisions::standard();
    decisions.zoomSegments = {ZoomSegment(Uuid::random(), {2, 4}),
                              ZoomSegment(Uuid::random(), {4, 6})};
    const EditTimeline timeline(makeTake(10), decisions);
    EXPECT_EQ(timeline.zoomPreviewTime(timeline.zoomSegments()[1].id(), 4), 126.0 / 30);
    EXPECT_EQ(timeline.zoomPreviewTime(timeline.zoomSegments()[0].id(), 4), 114.0 / 30);
}

} // namespace
} // namespace kestio
