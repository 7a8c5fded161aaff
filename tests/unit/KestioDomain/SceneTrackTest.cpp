#include "SceneTesting.h"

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

Rect dot(double x, double y)
{
    return {x, y, 0, 0};
}

std::vector<double> timesOf(const std::vector<InteractionSample> &samples)
{
    std::vector<double> times;
    for (const InteractionSample &s : samples) {
        times.push_back(s.time());
    }
    return times;
}

// Events

TEST(SceneTrackEventsTest, DropsNonFiniteTimesAndSortsStably)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SceneTrack::Events events({move(2, {0.1, 0.1}),
                                     typing(1, {0.2, 0.2}, Point{0.3, 0.3}),
                                     click(nan, {0.5, 0.5}),
                                     click(1, {0.4, 0.4}),
                                     move(std::numeric_limits<double>::infinity(), {0, 0})});
    EXPECT_EQ(events.times(), (std::vector<double>{1, 1, 2}));
    EXPECT_EQ(events.samples()[0].kind(), InteractionKind::Typing);
    EXPECT_EQ(events.samples()[1].kind(), InteractionKind::Click);
    EXPECT_EQ(events.pointerTimes(), (std::vector<double>{1, 2}));
    EXPECT_EQ(events.pointers()[0].kind(), InteractionKind::Click);
}

TEST(SceneTrackEventsTest, TrackTakesTheHalfOpenRangeAndThePriorPointer)
{
    const SceneTrack::Events events({move(1, {0.1, 0.1}),
                                     typing(1.5, {0.2, 0.2}, Point{0.9, 0.9}),
                                     move(2, {0.2, 0.2}),
                                     move(3, {0.3, 0.3}),
                                     move(4, {0.4, 0.4})});
    const SceneTrack track = events.track({2.5, 4});
    // The seed continues from the last pointer strictly before the run (the move at 2).
    ASSERT_EQ(track.pointers().size(), 2u);
    EXPECT_EQ(track.pointers()[0], move(2.5, {0.2, 0.2}));
    EXPECT_EQ(track.pointers()[1], move(3, {0.3, 0.3}));
    EXPECT_TRUE(track.caretChanges().empty());

    // A pointer at exactly the run's start is in the run, not before it: no seed.
    const SceneTrack fromTwo = events.track({2, 4});
    EXPECT_EQ(timesOf(fromTwo.pointers()), (std::vector<double>{2, 3}));
    ASSERT_EQ(fromTwo.caretChanges().size(), 0u);

    const SceneTrack empty = SceneTrack::Events().track({0, 10});
    EXPECT_TRUE(empty.pointers().empty());
    EXPECT_TRUE(empty.cameraCues().empty());
}

// Building

TEST(SceneTrackTest, RunWithoutSamplesHoldsOnlyTheSeed)
{
    const SceneTrack track = makeTrack({}, {5, 9}, move(4, {0.3, 0.6}));
    ASSERT_EQ(track.pointers().size(), 1u);
    EXPECT_EQ(track.pointers()[0], move(5, {0.3, 0.6}));
    EXPECT_EQ(track.pointerTimes(), std::vector<double>{5});
    EXPECT_TRUE(track.caretChanges().empty());
    EXPECT_TRUE(track.cameraCues().empty());
    EXPECT_TRUE(track.shots().empty());
}

TEST(SceneTrackTest, SeedConditions)
{
    const struct
    {
        std::string name;
        std::optional<InteractionSample> prior;
        std::vector<InteractionSample> run;
        bool seeded;
    } cases[] = {
        {"move before", move(4, {0.3, 0.6}), {}, true},
        {"click before", click(4, {0.3, 0.6}), {}, true},
        {"none", std::nullopt, {}, false},
        {"hidden before", hidden(4, {0.3, 0.6}), {}, false},
        {"typing before", typing(4, {0.3, 0.6}, std::nullopt), {}, false},
        {"at the start", move(5, {0.3, 0.6}), {}, false},
        {"outside the frame", move(4, {1.2, 0.6}), {}, false},
        {"run pointer at the start", move(4, {0.3, 0.6}), {move(5, {0.1, 0.1})}, false},
        {"run pointer after the start", move(4, {0.3, 0.6}), {move(5.5, {0.1, 0.1})}, true},
        {"run typing at the start",
         move(4, {0.3, 0.6}),
         {typing(5, {0.1, 0.1}, {}), move(6, {0.1, 0.1})},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SceneTrack track(c.run, {5, 9}, c.prior);
        const bool seeded = !track.pointers().empty() && track.pointers()[0].time() == 5
                            && track.pointers()[0].point() == Point{0.3, 0.6};
        EXPECT_EQ(seeded, c.seeded);
        if (seeded) {
            EXPECT_EQ(track.pointers()[0].kind(), InteractionKind::Move);
        }
    }
}

TEST(SceneTrackTest, FilterKeepsHiddenAndSamplesOnTheFrame)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SceneTrack track = makeTrack({move(1, {1, 1}),
                                        move(2, {1.01, 0.5}),
                                        move(3, {nan, 0.5}),
                                        hidden(4, {-3, 7}),
                                        move(5, {0, 0}),
                                        move(10, {0.5, 0.5})},
                                       {0, 10},
                                       std::nullopt);
    EXPECT_EQ(timesOf(track.pointers()), (std::vector<double>{1, 4, 5}));
}

TEST(SceneTrackTest, PointerListCollapsesHiddenAndCaretIgnoresStillMoves)
{
    const SceneTrack track =
        makeTrack({move(1, {0.5, 0.5}),
                   // Same point as the previous visible pointer: kept, no caret change.
                   at(2, InteractionKind::Move, {0.5, 0.5}, Point{0.3, 0.3}),
                   hidden(3, {0.5, 0.5}),
                   hidden(4, {0.5, 0.5}),
                   at(5, InteractionKind::Move, {0.6, 0.6}, Point{0.3, 0.3}),
                   typing(6, {0.6, 0.6}, Point{0.3, 0.3}),
                   typing(7, {0.6, 0.6}, Point{0.35, 0.3}),
                   typing(8, {0.6, 0.6}, std::nullopt),
                   typing(9, {0.6, 0.6}, std::nullopt)},
                  {0, 10},
                  std::nullopt);
    EXPECT_EQ(timesOf(track.pointers()), (std::vector<double>{1, 2, 3, 5}));
    EXPECT_EQ(track.caretTimes(), (std::vector<double>{5, 7, 8}));
    EXPECT_EQ(track.caretTimes().size(), track.caretChanges().size());
}

// Focuses

TEST(SceneTrackTest, FocusTable)
{
    using F = SceneTrack::Focus;
    const struct
    {
        std::string name;
        std::vector<InteractionSample> samples;
        std::vector<F> expected;
    } cases[] = {
        {"click, release with a focus point",
         {click(1.0, {0.2, 0.2}), release(1.4, {0.25, 0.2}, Point{0.7, 0.7})},
         {{1.0, 1.4, dot(0.7, 0.7)}}},
        {"click, release without a focus point",
         {click(1.0, {0.2, 0.2}), release(1.4, {0.25, 0.2})},
         {{1.0, 1.4, {0.2, 0.2, 0.25 - 0.2, 0}}}},
        {"drag never released",
         {drag(1, {0.1, 0.1}), drag(2, {0.2, 0.15})},
         {{1, 10, {0.1, 0.1, 0.2 - 0.1, 0.15 - 0.1}}}},
        {"drag released ignores the focus point",
         {click(1, {0.1, 0.1}), drag(1.5, {0.2, 0.1}), release(2, {0.25, 0.1}, Point{0.9, 0.9})},
         {{1, 2, {0.1, 0.1, 0.25 - 0.1, 0}}}},
        {"lone release", {release(3, {0.5, 0.5})}, {}},
        {"lone release with a focus point",
         {release(3, {0.5, 0.5}, Point{0.4, 0.4})},
         {{3, 3, dot(0.4, 0.4)}}},
        {"typing at the caret, else at the pointer",
         {typing(3, {0.5, 0.5}, Point{0.6, 0.4}), typing(9, {0.1, 0.9}, std::nullopt)},
         {{3, 3, dot(0.6, 0.4)}, {9, 9, dot(0.1, 0.9)}}},
        {"selection by its region",
         {at(3, InteractionKind::Selection, {0.5, 0.5}, std::nullopt, Rect{0.1, 0.1, 0.5, 0.5})},
         {{3, 3, {0.1, 0.1, 0.5, 0.5}}}},
        {"hidden ends a click at its own end",
         {click(1, {0.2, 0.2}), hidden(3, {0.2, 0.2})},
         {{1, 1, dot(0.2, 0.2)}}},
        {"hidden ends a drag at its time",
         {drag(1, {0.2, 0.2}), hidden(3, {0.2, 0.2})},
         {{1, 3, dot(0.2, 0.2)}}},
        {"typing flushes the pending click",
         {click(1, {0.2, 0.2}), typing(1.5, {0.2, 0.2}, Point{0.9, 0.1})},
         {{1, 1, dot(0.2, 0.2)}, {1.5, 1.5, dot(0.9, 0.1)}}},
        {"moves do nothing", {move(1, {0.2, 0.2}), move(2, {0.3, 0.3})}, {}},
        {"clicks 3 s apart that fit 0.18 x 0.12 merge",
         {click(1, {0.25, 0.25}), click(4, {0.375, 0.3125})},
         {{1, 4, {0.25, 0.25, 0.125, 0.0625}}}},
        {"clicks 3 s apart too wide to fit stay two",
         {click(1, {0.25, 0.25}), click(4, {0.4375, 0.25})},
         {{1, 1, dot(0.25, 0.25)}, {4, 4, dot(0.4375, 0.25)}}},
        {"clicks 3 s apart too high to fit stay two",
         {click(1, {0.25, 0.25}), click(4, {0.25, 0.375})},
         {{1, 1, dot(0.25, 0.25)}, {4, 4, dot(0.25, 0.375)}}},
        {"clicks exactly 4 s apart merge",
         {click(1, {0.2, 0.2}), click(5, {0.2, 0.2})},
         {{1, 5, dot(0.2, 0.2)}}},
        {"clicks 5 s apart stay two",
         {click(1, {0.2, 0.2}), click(6, {0.2, 0.2})},
         {{1, 1, dot(0.2, 0.2)}, {6, 6, dot(0.2, 0.2)}}},
        {"equal large bounds merge",
         {at(1, InteractionKind::Selection, {0, 0}, std::nullopt, Rect{0.1, 0.1, 0.5, 0.5}),
          at(2, InteractionKind::Selection, {0, 0}, std::nullopt, Rect{0.1, 0.1, 0.5, 0.5})},
         {{1, 2, {0.1, 0.1, 0.5, 0.5}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SceneTrack::focuses(c.samples, 10), c.expected);
    }
}

// Cues

TEST(SceneTrackTest, CameraCueTable)
{
    using F = SceneTrack::Focus;
    using C = SceneTrack::CameraCue;
    const Rect a = dot(0.2, 0.2);
    const Rect b = dot(0.8, 0.8);
    const struct
    {
        std::string name;
        std::vector<F> focuses;
        std::vector<C> expected;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{1, 2, a}}, {{1, a}, {4.5, std::nullopt}}},
        {"gap 0.5 leads by 0.25",
         {{1, 2, a}, {2.5, 3, b}},
         {{1, a}, {2.25, b}, {5.5, std::nullopt}}},
        {"gap 2 leads by 0.7", {{1, 2, a}, {4, 5, b}}, {{1, a}, {3.3, b}, {7.5, std::nullopt}}},
        {"gap 0.1 does not lead",
         {{1, 2, a}, {2.1, 3, b}},
         {{1, a}, {2.1, b}, {5.5, std::nullopt}}},
        {"gap 4 leads by 0.7", {{1, 2, a}, {6, 7, b}}, {{1, a}, {5.3, b}, {9.5, std::nullopt}}},
        {"gap 5 releases in between",
         {{1, 2, a}, {7, 8, b}},
         {{1, a}, {4.5, std::nullopt}, {7, b}, {10.5, std::nullopt}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<C> cues = SceneTrack::cameraCues(c.focuses);
        ASSERT_EQ(cues.size(), c.expected.size());
        for (std::size_t i = 0; i < cues.size(); ++i) {
            EXPECT_NEAR(cues[i].time, c.expected[i].time, 1e-12) << i;
            EXPECT_EQ(cues[i].subject, c.expected[i].subject) << i;
        }
    }
}

TEST(SceneTrackTest, TrackCuesFollowItsFocuses)
{
    const SceneTrack track =
        makeTrack({click(1, {0.2, 0.2}), click(6, {0.2, 0.2})}, {0, 20}, std::nullopt);
    EXPECT_EQ(track.cueTimes(), (std::vector<double>{1, 3.5, 6, 8.5}));
    ASSERT_EQ(track.cameraCues().size(), 4u);
    EXPECT_FALSE(track.cameraCues()[1].subject);
}

// Shots

TEST(SceneTrackTest, ManualShotTable)
{
    const struct
    {
        std::string name;
        std::vector<ZoomSegment> zooms;
        TimeRange run;
        std::vector<TimeRange> ranges;
        std::vector<double> entries;
        std::vector<double> exits;
    } cases[] = {
        {"inside the run", {zoom(2, 5)}, {0, 10}, {{2, 5}}, {0.35}, {0.35}},
        {"began before the run", {zoom(1, 5)}, {2, 10}, {{2, 5}}, {0}, {0.35}},
        {"ends after the run", {zoom(1, 12)}, {0, 10}, {{1, 10}}, {0.35}, {0}},
        {"covers the run", {zoom(-1, 12)}, {0, 10}, {{0, 10}}, {0}, {0}},
        {"misses the run", {zoom(11, 12), zoom(-3, -1), zoom(-1, 0)}, {0, 10}, {}, {}, {}},
        {"touching zooms share the seam",
         {zoom(1, 3), zoom(3, 5)},
         {0, 10},
         {{1, 3}, {3, 5}},
         {0.35, 0.175},
         {0.175, 0.35}},
        {"apart zooms keep full ramps",
         {zoom(1, 3), zoom(3.5, 5)},
         {0, 10},
         {{1, 3}, {3.5, 5}},
         {0.35, 0.35},
         {0.35, 0.35}},
        {"short zoom ramps halve",
         {zoom(1, 1.5)},
         {0, 10},
         {{1, 1.5}},
         {(0.5 - 1.0 / 15) / 2},
         {(0.5 - 1.0 / 15) / 2}},
        {"shorter than two frames", {zoom(1, 1.05)}, {0, 10}, {{1, 1.05}}, {0}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SceneTrack track = makeTrack({}, c.run, std::nullopt, c.zooms);
        ASSERT_EQ(track.shots().size(), c.ranges.size());
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            const SceneTrack::ManualShot &shot = track.shots()[i];
            EXPECT_EQ(shot.range, c.ranges[i]) << i;
            EXPECT_DOUBLE_EQ(shot.entry, c.entries[i]) << i;
            EXPECT_DOUBLE_EQ(shot.exit, c.exits[i]) << i;
            EXPECT_EQ(track.shotStarts()[i], c.ranges[i].lower);
        }
    }
}

TEST(SceneTrackTest, ShotWeightEasesInAndOut)
{
    const SceneTrack::ManualShot shot{zoom(1, 3), {1, 3}, 0.35, 0.175};
    const struct
    {
        double t;
        double weight;
    } cases[] = {
        {1, 0},
        {1 + 0.175, 0.5},
        {1 + 0.35, 1},
        {2, 1},
        {3 - 0.0875, 0.5},
        {3, 0},
        {0.5, 0}, // before the range: a negative progress counts as 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        EXPECT_NEAR(shot.weight(c.t), c.weight, 1e-12);
    }
    const SceneTrack::ManualShot flat{zoom(1, 1.05), {1, 1.05}, 0, 0};
    EXPECT_EQ(flat.weight(1), 1);
    EXPECT_EQ(flat.weight(1.049), 1);
}

// Pointer and caret

TEST(SceneTrackTest, PointerLookup)
{
    const SceneTrack track = makeTrack({move(1.0, {0.1, 0.1}),
                                        move(1.1, {0.2, 0.3}),
                                        move(1.3, {0.4, 0.3}),
                                        hidden(2.0, {0.4, 0.3}),
                                        move(2.05, {0.9, 0.9})},
                                       {0, 10},
                                       std::nullopt);
    EXPECT_FALSE(track.pointer(0.5));

    const std::optional<InteractionSample> between = track.pointer(1.05);
    ASSERT_TRUE(between);
    EXPECT_EQ(between->time(), 1.05);
    expectPointNear(between->point(), {0.15, 0.2});
    EXPECT_EQ(between->kind(), InteractionKind::Move);

    // 0.2 s apart: the earlier sample as recorded.
    EXPECT_EQ(track.pointer(1.2), move(1.1, {0.2, 0.3}));
    // The next one is hidden: no interpolation towards it.
    EXPECT_EQ(track.pointer(1.95), move(1.3, {0.4, 0.3}));
    EXPECT_FALSE(track.pointer(2.0));
    EXPECT_FALSE(track.pointer(2.01));
    EXPECT_EQ(track.pointer(2.05), move(2.05, {0.9, 0.9}));
    EXPECT_EQ(track.pointer(100), move(2.05, {0.9, 0.9}));
    // Out-of-range indexes answer none.
    EXPECT_FALSE(track.pointer(1.0, -1));
    EXPECT_FALSE(track.pointer(1.0, 99));
}

TEST(SceneTrackTest, LastEntryAtOrBeforeTakesTheLastOfEqualTimes)
{
    const SceneTrack track =
        makeTrack({move(1, {0.1, 0.1}), move(1, {0.2, 0.2}), move(2, {0.3, 0.3})},
                  {0, 10},
                  std::nullopt);
    EXPECT_EQ(track.pointer(1), move(1, {0.2, 0.2}));
    EXPECT_EQ(track.pointer(nextDown(2.0)), move(1, {0.2, 0.2}));
    EXPECT_FALSE(track.pointer(nextDown(1.0)));
}

TEST(SceneTrackTest, CaretLookup)
{
    const SceneTrack track = makeTrack({typing(2, {0.5, 0.5}, Point{0.3, 0.4}),
                                        typing(2.5, {0.5, 0.5}, Point{0.3, 0.4}),
                                        typing(3, {0.5, 0.5}, std::nullopt),
                                        typing(4, {0.5, 0.5}, Point{0.6, 0.4})},
                                       {0, 10},
                                       std::nullopt);
    EXPECT_EQ(track.caretTimes(), (std::vector<double>{2, 3, 4}));
    EXPECT_FALSE(track.caret(1.9));
    EXPECT_EQ(track.caret(2), (Point{0.3, 0.4}));
    EXPECT_EQ(track.caret(2.9), (Point{0.3, 0.4}));
    EXPECT_FALSE(track.caret(3));
    EXPECT_EQ(track.caret(7), (Point{0.6, 0.4}));
}

} // namespace
} // namespace kestio
