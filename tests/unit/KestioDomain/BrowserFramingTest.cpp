#include "SceneTesting.h"

#include <KestioDomain/BrowserFraming.h>
#include <KestioDomain/DemoTake.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestio {
namespace {

using test::expectRectNear;

BrowserViewportSample sample(double time, std::optional<Rect> page, std::vector<Rect> chrome = {})
{
    return BrowserViewportSample(time, page, std::move(chrome));
}

TEST(BrowserFramingTest, OriginalShowsTheWholeFrameAndKeepsContent)
{
    const BrowserFraming original = BrowserFraming::original();
    EXPECT_EQ(original.page, Rect::unitCanvas());
    EXPECT_EQ(original.placement, Rect::unitCanvas());
    EXPECT_TRUE(original.chromeRects.empty());
    const Rect content{0.06, 0.06, 0.88, 0.88};
    EXPECT_EQ(original.sourceBounds(content), content);
    EXPECT_TRUE(original.shows({1, 1}));
    EXPECT_TRUE(original.shows({0, 0}));
    EXPECT_FALSE(original.shows({1.0000001, 0.5}));
}

TEST(BrowserFramingTest, ShowsCountsPageEdgesButNotChromeMaximumEdges)
{
    BrowserFraming framing;
    framing.page = {0.2, 0.1, 0.6, 0.8};
    framing.chromeRects = {{0.2, 0.1, 0.6, 0.1}};
    const struct
    {
        Point p;
        bool shown;
    } cases[] = {
        {{0.8, 0.9}, true},   // page's right and bottom edges are inside
        {{0.2, 0.5}, true},   // page's left edge
        {{0.81, 0.5}, false}, // right of the page
        {{0.5, 0.15}, false}, // on the chrome
        {{0.5, 0.1}, false},  // chrome's top edge hides
        {{0.5, 0.2}, true},   // chrome's bottom edge does not hide
        {{std::nan(""), 0.5}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        EXPECT_EQ(framing.shows(c.p), c.shown);
    }

    BrowserFraming noPage;
    noPage.page = {0.2, 0.2, 0, 0.5};
    EXPECT_FALSE(noPage.shows({0.2, 0.3}));
    EXPECT_EQ(noPage.sourceBounds({0.1, 0.1, 0.8, 0.8}), Rect(0.1, 0.1, 0.8, 0.8));
}

TEST(BrowserFramingTest, FirstPageDecidesFractionAndPlacement)
{
    const BrowserFramingTrack track({sample(1, Rect{0, 0.1, 1, 0.9}),
                                     sample(3, std::nullopt),
                                     sample(5, Rect{0, 0.2, 1, 0.8}),
                                     sample(7, std::nullopt)},
                                    false);
    ASSERT_TRUE(track.firstPage());
    EXPECT_EQ(*track.firstPage(), Rect(0, 0.1, 1, 0.9));
    EXPECT_EQ(track.outputFraction(), Size(1, 0.9));

    const struct
    {
        double time;
        Rect page;
        Rect placement;
    } cases[] = {
        // before the first sample the first page is in force
        {0, {0, 0.1, 1, 0.9}, {0, 0, 1, 1}},
        {1, {0, 0.1, 1, 0.9}, {0, 0, 1, 1}},
        // a sample without a page keeps the last known one
        {3.5, {0, 0.1, 1, 0.9}, {0, 0, 1, 1}},
        {5, {0, 0.2, 1, 0.8}, {0, (1 - 0.8 / 0.9) / 2, 1, 0.8 / 0.9}},
        {9, {0, 0.2, 1, 0.8}, {0, (1 - 0.8 / 0.9) / 2, 1, 0.8 / 0.9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.time);
        const BrowserFraming f = track.frame(c.time);
        EXPECT_EQ(f.page, c.page);
        expectRectNear(f.placement, c.placement);
        EXPECT_TRUE(f.chromeRects.empty());
    }
    expectRectNear(track.frame(1).sourceBounds(Rect::unitCanvas()), {0, -0.1 / 0.9, 1, 1 / 0.9});
    EXPECT_NEAR(track.frame(5).placement.origin.y, 0.0556, 1e-4);
    EXPECT_NEAR(track.frame(5).placement.size.height, 0.8889, 1e-4);
}

TEST(BrowserFramingTest, NarrowerPageIsFittedByItsWidth)
{
    const BrowserFramingTrack track(
        {sample(0, Rect{0, 0, 1, 0.5}), sample(1, Rect{0.25, 0, 0.5, 0.5})},
        false);
    const BrowserFraming f = track.frame(1);
    expectRectNear(f.placement, {0.25, 0, 0.5, 1});
}

TEST(BrowserFramingTest, OnDisplayKeepsTheWholeFrameAndHidesLatestChrome)
{
    const Rect chromeA{0, 0, 0.5, 0.1};
    const Rect chromeB{0.5, 0, 0.5, 0.1};
    const BrowserFramingTrack track(
        {sample(2, Rect{0, 0.1, 0.5, 0.9}, {chromeA}), sample(4, std::nullopt, {chromeB})},
        true);
    EXPECT_EQ(track.outputFraction(), Size(1, 1));

    EXPECT_EQ(track.frame(1), BrowserFraming::original());
    const BrowserFraming at3 = track.frame(3);
    EXPECT_EQ(at3.page, Rect::unitCanvas());
    EXPECT_EQ(at3.placement, Rect::unitCanvas());
    EXPECT_EQ(at3.chromeRects, std::vector<Rect>{chromeA});
    EXPECT_FALSE(at3.shows({0.25, 0.05}));
    EXPECT_TRUE(at3.shows({0.75, 0.05}));
    const BrowserFraming at4 = track.frame(4);
    EXPECT_EQ(at4.chromeRects, std::vector<Rect>{chromeB});
    EXPECT_TRUE(at4.shows({0.25, 0.05}));
    EXPECT_FALSE(at4.shows({0.75, 0.05}));
}

TEST(BrowserFramingTest, TrackWithoutPagesIsOriginalEverywhere)
{
    const BrowserFramingTrack empty;
    EXPECT_EQ(empty.outputFraction(), Size(1, 1));
    EXPECT_EQ(empty.frame(3), BrowserFraming::original());

    const BrowserFramingTrack pageless({sample(1, std::nullopt, {{0, 0, 1, 0.1}})}, false);
    EXPECT_FALSE(pageless.firstPage());
    EXPECT_EQ(pageless.outputFraction(), Size(1, 1));
    EXPECT_EQ(pageless.frame(2), BrowserFraming::original());
}

TEST(BrowserFramingTest, TakeSamplesAreFilteredAndSortedStably)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    DemoTake take;
    take.browserViewports = {sample(5, Rect{0, 0.3, 1, 0.7}),
                             sample(nan, Rect{0, 0, 0.1, 0.1}),
                             sample(2, Rect{0, 0.2, 1, 0.8}),
                             sample(inf, Rect{0, 0, 0.2, 0.2}),
                             sample(2, Rect{0, 0.25, 1, 0.75})};
    const BrowserFramingTrack track(take);
    EXPECT_EQ(track.times(), (std::vector<double>{2, 2, 5}));
    ASSERT_TRUE(track.firstPage());
    EXPECT_EQ(*track.firstPage(), Rect(0, 0.2, 1, 0.8));
    // Of equal times the last sample is in force.
    EXPECT_EQ(track.frame(2).page, Rect(0, 0.25, 1, 0.75));
    EXPECT_EQ(track.frame(4.999).page, Rect(0, 0.25, 1, 0.75));
    EXPECT_EQ(track.frame(5).page, Rect(0, 0.3, 1, 0.7));
    EXPECT_FALSE(track.onDisplay());
}

} // namespace
} // namespace kestio
