#include "TimelineTestSupport.h"

#include <KestioDomain/EditTimeline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kestio {
namespace {

using test::decisionsWith;
using test::makeTake;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

EditDecisions withZooms(std::vector<TimeRange> ranges, std::vector<TimeRange> deletions = {})
{
    EditDecisions decisions = decisionsWith(std::move(deletions));
    for (const TimeRange &range : ranges) {
        decisions.zoomSegments.emplace_back(Uuid::random(), range);
    }
    return decisions;
}

TEST(TimelineEditsTest, CanSplitKeepsAMarginOfJustUnderAFrame)
{
    const EditTimeline timeline(makeTake(10));
    struct Case
    {
        double t;
        bool expected;
    };
    const Case cases[] = {
        {0.03, false},
        {0.04, true},
        {9.96, true},
        {9.97, false},
        {0.0333325, true},
        {0.0333324, false},
        {10 - 0.0333325, true},
        {10, false},
        {-1, false},
        {kNaN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(timeline.canSplit(c.t), c.expected);
    }
}

TEST(TimelineEditsTest, SplitInsertsASectionAfterTheOneItCuts)
{
    EditTimeline timeline(makeTake(10));
    const std::optional<SpeedSection> section = timeline.split(5);
    EXPECT_EQ(section, (SpeedSection{5, PlaybackSpeed::Normal}));
    EXPECT_EQ(timeline.speedSections(),
              (std::vector<SpeedSection>{{0, PlaybackSpeed::Normal}, {5, PlaybackSpeed::Normal}}));
    ASSERT_EQ(timeline.segments().size(), 2u);
    EXPECT_EQ(timeline.segments()[0].output, (TimeRange{0, 5}));
    EXPECT_EQ(timeline.segments()[1].output, (TimeRange{5, 10}));
    EXPECT_EQ(timeline.split(0.01), std::nullopt);
    EXPECT_EQ(timeline.speedSections().size(), 2u);
}

TEST(TimelineEditsTest, SplitMarginsSpanTheWholeSectionAcrossDeletions)
{
    // Clips [0, 4] and [6, 10] -> [4, 8], one section across the deletion.
    EditTimeline timeline(makeTake(10), decisionsWith({{4, 6}}));
    EXPECT_TRUE(timeline.canSplit(4.01));
    EXPECT_EQ(timeline.split(4.01), (SpeedSection{6.01, PlaybackSpeed::Normal}));
    EXPECT_EQ(timeline.speedSections().back().sourceStart, gridValue(6.01));

    // At double speed the new start is the source time under the playhead.
    EditTimeline fast(makeTake(10),
                      decisionsWith({}, std::vector<SpeedSection>{{0, PlaybackSpeed::Double}}));
    EXPECT_EQ(fast.split(1), (SpeedSection{2, PlaybackSpeed::Double}));
    EXPECT_EQ(fast.segments().size(), 2u);
    EXPECT_EQ(fast.duration(), 5);
}

TEST(TimelineEditsTest, SetPlaybackSpeed)
{
    EditTimeline timeline(makeTake(10));
    EXPECT_FALSE(timeline.setPlaybackSpeed(PlaybackSpeed::Normal, 0));
    EXPECT_FALSE(timeline.setPlaybackSpeed(PlaybackSpeed::Double, 3));
    EXPECT_TRUE(timeline.setPlaybackSpeed(PlaybackSpeed::Double, 0));
    EXPECT_EQ(timeline.duration(), 5);
    EXPECT_EQ(timeline.segments().front().section, (SpeedSection{0, PlaybackSpeed::Double}));
}

TEST(TimelineEditsTest, DeleteOutputRange)
{
    EditTimeline timeline(makeTake(10));
    timeline.deleteOutputRange({2, 3});
    EXPECT_EQ(timeline.deletions(), (std::vector<TimeRange>{{2, 3}}));
    // Output time has moved: the same output range is now source [3, 4].
    timeline.deleteOutputRange({2, 3});
    EXPECT_EQ(timeline.deletions(), (std::vector<TimeRange>{{2, 4}}));
    EXPECT_EQ(timeline.duration(), 8);

    const std::vector<TimeRange> unchanged = timeline.deletions();
    for (const TimeRange &range : {TimeRange{5, 5},
                                   TimeRange{8, 9},
                                   TimeRange{kNaN, 3},
                                   TimeRange{1, kInf},
                                   TimeRange{-kInf, 1}}) {
        SCOPED_TRACE(range.lower);
        timeline.deleteOutputRange(range);
        EXPECT_EQ(timeline.deletions(), unchanged);
    }
}

TEST(TimelineEditsTest, DeletingUnderAnItemKeepsItWithoutOutputRange)
{
    EditTimeline timeline(makeTake(10), withZooms({{2.5, 3}, {6, 7}}));
    timeline.deleteOutputRange({2, 4});
    ASSERT_EQ(timeline.zoomSegments().size(), 2u);
    EXPECT_EQ(timeline.outputRange(timeline.zoomSegments()[0]), std::nullopt);
    EXPECT_EQ(timeline.outputRange(timeline.zoomSegments()[1]), (TimeRange{4, 5}));
}

TEST(TimelineEditsTest, AddZoomAtAPoint)
{
    EditTimeline timeline(makeTake(10));
    const std::optional<Uuid> id = timeline.addZoom(9);
    ASSERT_TRUE(id);
    ASSERT_EQ(timeline.zoomSegments().size(), 1u);
    const ZoomSegment &zoom = timeline.zoomSegments()[0];
    EXPECT_EQ(zoom.id(), *id);
    EXPECT_EQ(zoom.sourceRange(), (TimeRange{9, 10}));
    EXPECT_EQ(zoom.position(), ZoomPosition::followCursor());
    EXPECT_EQ(zoom.depth(), std::nullopt);
    EXPECT_EQ(zoom.rotation(), ZoomRotation::front());

    EXPECT_EQ(EditTimeline(makeTake(10)).addZoom(9.98), std::nullopt);
    EXPECT_EQ(timeline.addZoom(9.98), id);
    EXPECT_EQ(timeline.addZoom(9.5), id);
    for (const double t : {-1.0, kNaN, kInf, -kInf, 10.0, 12.0}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(timeline.addZoom(t), std::nullopt);
    }
    EXPECT_EQ(timeline.zoomSegments().size(), 1u);

    const std::optional<Uuid> atZero = timeline.addZoom(-0.0);
    ASSERT_TRUE(atZero);
    EXPECT_EQ(timeline.zoomSegments().front().id(), *atZero);
    EXPECT_EQ(timeline.zoomSegments().front().sourceRange(), (TimeRange{0, 2}));
}

TEST(TimelineEditsTest, PlacementTable)
{
    struct Case
    {
        const char *name;
        std::vector<TimeRange> existing;
        std::vector<TimeRange> deletions;
        TimeRange output;
        std::optional<TimeRange> expectedSource;
        std::size_t expectedIndex;
    };
    const Case cases[] = {
        {"cut at the next item", {{2, 4}}, {}, {1, 3}, TimeRange{1, 2}, 0},
        {"after every item", {{2, 4}}, {}, {5, 7}, TimeRange{5, 7}, 1},
        {"between two items", {{1, 2}, {6, 8}}, {}, {3, 9}, TimeRange{3, 6}, 1},
        {"touching the end of an item", {{1, 2}}, {}, {2, 4}, TimeRange{2, 4}, 1},
        {"less than a frame before the next", {{2, 4}}, {}, {1.99, 3}, std::nullopt, 0},
        {"start in deleted footage moves on", {}, {{2, 3}}, {2, 4}, TimeRange{3, 5}, 0},
        {"range across a deletion", {}, {{2, 3}}, {1, 3}, TimeRange{1, 4}, 0},
        {"start snapped to the grid", {}, {}, {1.0000001, 2}, TimeRange{1, 2}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditTimeline timeline(makeTake(10), withZooms(c.existing, c.deletions));
        const std::optional<Uuid> id = timeline.addZoom(c.output);
        if (!c.expectedSource) {
            EXPECT_EQ(id, std::nullopt);
            EXPECT_EQ(timeline.zoomSegments().size(), c.existing.size());
            continue;
        }
        ASSERT_TRUE(id);
        ASSERT_EQ(timeline.zoomSegments().size(), c.existing.size() + 1);
        EXPECT_EQ(timeline.zoomSegments()[c.expectedIndex].id(), *id);
        EXPECT_EQ(timeline.zoomSegments()[c.expectedIndex].sourceRange(), *c.expectedSource);
    }
}

TEST(TimelineEditsTest, AddSubtitleBeforeAnother)
{
    EditDecisions decisions = EditDecisions::standard();
    decisions.subtitles = {SubtitleSegment(Uuid::random(), {2, 4}, "later")};
    EditTimeline timeline(makeTake(10), decisions);
    const std::optional<Uuid> id = timeline.addSubtitle(1);
    ASSERT_TRUE(id);
    ASSERT_EQ(timeline.subtitles().size(), 2u);
    EXPECT_EQ(timeline.subtitles()[0].id(), *id);
    EXPECT_EQ(timeline.subtitles()[0].sourceRange(), (TimeRange{1, 2}));
    EXPECT_EQ(timeline.subtitles()[0].text(), "");
    EXPECT_EQ(timeline.addSubtitle(3), timeline.subtitles()[1].id());
}

TEST(TimelineEditsTest, RemoveAndSetters)
{
    EditTimeline timeline(makeTake(10), withZooms({{1, 2}, {3, 4}}));
    EditDecisions withSubtitle = EditDecisions::standard();
    const Uuid first = timeline.zoomSegments()[0].id();
    const Uuid second = timeline.zoomSegments()[1].id();

    timeline.setZoomPosition(ZoomPosition::fixed({1.5, 0.25}), second);
    timeline.setZoomDepth(9, second);
    timeline.setZoomRotation(ZoomRotation(12, 0, 0), second);
    EXPECT_EQ(timeline.zoomSegments()[1].position(), ZoomPosition::fixed({1, 0.25}));
    EXPECT_EQ(timeline.zoomSegments()[1].depth(), 4);
    EXPECT_EQ(timeline.zoomSegments()[1].rotation(), ZoomRotation(12, 0, 0));
    timeline.setZoomDepth(kNaN, second);
    EXPECT_EQ(timeline.zoomSegments()[1].depth(), 4);
    timeline.setZoomDepth(std::nullopt, second);
    EXPECT_EQ(timeline.zoomSegments()[1].depth(), std::nullopt);

    const std::vector<ZoomSegment> before = timeline.zoomSegments();
    timeline.setZoomDepth(2, Uuid::random());
    timeline.removeZoom(Uuid::random());
    EXPECT_EQ(timeline.zoomSegments(), before);
    timeline.removeZoom(first);
    ASSERT_EQ(timeline.zoomSegments().size(), 1u);
    EXPECT_EQ(timeline.zoomSegments()[0].id(), second);

    const std::optional<Uuid> subtitle = timeline.addSubtitle(5);
    ASSERT_TRUE(subtitle);
    timeline.setSubtitleText("  Hello \r\n\r\n\r\n world ", *subtitle);
    EXPECT_EQ(timeline.subtitles()[0].text(), "Hello\n\nworld");
    timeline.removeSubtitle(*subtitle);
    EXPECT_TRUE(timeline.subtitles().empty());
}

TEST(TimelineEditsTest, DragProposalTable)
{
    // Zooms at [2, 4] and [6, 7] of a 10 s movie.
    struct Case
    {
        const char *name;
        std::size_t item;
        TrackRangeEdit edit;
        double delta;
        std::optional<TimeRange> expected;
    };
    const Case cases[] = {
        {"zero delta", 0, TrackRangeEdit::Move, 0, TimeRange{2, 4}},
        {"move", 0, TrackRangeEdit::Move, 0.5, TimeRange{2.5, 4.5}},
        {"move stops at the next item", 0, TrackRangeEdit::Move, 100, TimeRange{4, 6}},
        {"first item moves to start at 0", 0, TrackRangeEdit::Move, -100, TimeRange{0, 2}},
        {"last item moves to end at the end", 1, TrackRangeEdit::Move, 100, TimeRange{9, 10}},
        {"move stops at the previous item", 1, TrackRangeEdit::Move, -100, TimeRange{4, 5}},
        {"leading keeps one frame",
         0,
         TrackRangeEdit::Leading,
         100,
         TimeRange{gridValue(4 - kFrameDuration), 4}},
        {"leading stops at the previous item", 1, TrackRangeEdit::Leading, -100, TimeRange{4, 7}},
        {"leading of the first stops at 0", 0, TrackRangeEdit::Leading, -100, TimeRange{0, 4}},
        {"trailing keeps one frame",
         0,
         TrackRangeEdit::Trailing,
         -100,
         TimeRange{2, gridValue(2 + kFrameDuration)}},
        {"trailing stops at the next item", 0, TrackRangeEdit::Trailing, 100, TimeRange{2, 6}},
        {"trailing of the last stops at the end",
         1,
         TrackRangeEdit::Trailing,
         100,
         TimeRange{6, 10}},
        {"non-finite delta", 0, TrackRangeEdit::Move, kNaN, std::nullopt},
        {"infinite delta", 0, TrackRangeEdit::Trailing, kInf, std::nullopt},
        {"snapped to the grid",
         0,
         TrackRangeEdit::Move,
         0.12345678,
         TimeRange{gridValue(2.12345678), gridValue(4.12345678)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditTimeline timeline(makeTake(10), withZooms({{2, 4}, {6, 7}}));
        const Uuid id = timeline.zoomSegments()[c.item].id();
        EXPECT_EQ(timeline.proposedZoomRange(id, c.edit, c.delta), c.expected);
    }
    const EditTimeline timeline(makeTake(10), withZooms({{2, 4}}));
    EXPECT_EQ(timeline.proposedZoomRange(Uuid::random(), TrackRangeEdit::Move, 1), std::nullopt);
    const EditTimeline deleted(makeTake(10), withZooms({{2, 4}}, {{1, 5}}));
    EXPECT_EQ(deleted.proposedZoomRange(deleted.zoomSegments()[0].id(), TrackRangeEdit::Move, 1),
              std::nullopt);
}

TEST(TimelineEditsTest, NeighbourBoundWinsOverTheShortestItem)
{
    // The previous zoom ends a fraction of a frame before this one ends.
    const EditTimeline timeline(makeTake(10), withZooms({{1, 3.99}, {3.99, 4}}));
    const Uuid id = timeline.zoomSegments()[1].id();
    EXPECT_EQ(timeline.proposedZoomRange(id, TrackRangeEdit::Leading, -0.001),
              (TimeRange{3.99, 4}));
    EXPECT_EQ(timeline.proposedZoomRange(id, TrackRangeEdit::Leading, 1), (TimeRange{3.99, 4}));
}

TEST(TimelineEditsTest, CommitKeepsTheUntouchedEndExactly)
{
    // Stored bounds off the grid: only the dragged end moves.
    EditTimeline timeline(makeTake(10), withZooms({{2.0000001, 4.0000003}}));
    const Uuid id = timeline.zoomSegments()[0].id();
    EXPECT_TRUE(timeline.commitZoomRange(id, TrackRangeEdit::Leading, -0.5));
    EXPECT_EQ(timeline.zoomSegments()[0].sourceRange(), (TimeRange{1.5, 4.0000003}));
    EXPECT_TRUE(timeline.commitZoomRange(id, TrackRangeEdit::Leading, 0.25));
    EXPECT_EQ(timeline.zoomSegments()[0].sourceRange().upper, 4.0000003);
    EXPECT_TRUE(timeline.commitZoomRange(id, TrackRangeEdit::Trailing, 1));
    EXPECT_EQ(timeline.zoomSegments()[0].sourceRange(), (TimeRange{1.75, 5}));
    EXPECT_TRUE(timeline.commitZoomRange(id, TrackRangeEdit::Move, -1));
    EXPECT_EQ(timeline.zoomSegments()[0].sourceRange(), (TimeRange{0.75, 4}));
}

TEST(TimelineEditsTest, CommitThatChangesNothingReturnsFalse)
{
    EditTimeline timeline(makeTake(10), withZooms({{2, 4}, {4, 6}}));
    const std::vector<ZoomSegment> before = timeline.zoomSegments();
    const Uuid first = before[0].id();
    EXPECT_FALSE(timeline.commitZoomRange(first, TrackRangeEdit::Move, 0));
    // Blocked by the neighbour: the proposal equals the current range.
    EXPECT_FALSE(timeline.commitZoomRange(first, TrackRangeEdit::Move, 1));
    EXPECT_FALSE(timeline.commitZoomRange(first, TrackRangeEdit::Trailing, 1));
    EXPECT_FALSE(timeline.commitZoomRange(Uuid::random(), TrackRangeEdit::Move, 1));
    EXPECT_FALSE(timeline.commitZoomRange(first, TrackRangeEdit::Move, kNaN));
    EXPECT_EQ(timeline.zoomSegments(), before);

    EditTimeline empty(makeTake(10));
    EXPECT_FALSE(empty.commitSubtitleRange(first, TrackRangeEdit::Move, 1));
}

TEST(TimelineEditsTest, SubtitleDragsUseTheSameRules)
{
    EditDecisions decisions = EditDecisions::standard();
    decisions.subtitles = {SubtitleSegment(Uuid::random(), {1, 2}, "a"),
                           SubtitleSegment(Uuid::random(), {5, 6}, "b")};
    EditTimeline timeline(makeTake(10), decisions);
    const Uuid second = timeline.subtitles()[1].id();
    EXPECT_EQ(timeline.proposedSubtitleRange(second, TrackRangeEdit::Move, -100),
              (TimeRange{2, 3}));
    EXPECT_TRUE(timeline.commitSubtitleRange(second, TrackRangeEdit::Move, -100));
    EXPECT_EQ(timeline.subtitles()[1].sourceRange(), (TimeRange{2, 3}));
}

TEST(TimelineEditsTest, DragsMapThroughSpeedAndDeletions)
{
    // Clips [0, 2] -> [0, 2] and [4, 10] at double speed -> [2, 5].
    EditDecisions decisions = decisionsWith(
        {{2, 4}},
        std::vector<SpeedSection>{{0, PlaybackSpeed::Normal}, {3, PlaybackSpeed::Double}});
    decisions.zoomSegments = {ZoomSegment(Uuid::random(), {6, 8})};
    EditTimeline timeline(makeTake(10), decisions);
    const Uuid id = timeline.zoomSegments()[0].id();
    EXPECT_EQ(timeline.proposedZoomRange(id, TrackRangeEdit::Move, -0.5), (TimeRange{2.5, 3.5}));
    EXPECT_TRUE(timeline.commitZoomRange(id, TrackRangeEdit::Move, -2));
    EXPECT_EQ(timeline.zoomSegments()[0].sourceRange(), (TimeRange{1, 2}));
}

// Randomized edit sequences; the invariants of the timeline hold after every step.
void checkInvariants(const EditTimeline &timeline)
{
    double previous = 0;
    for (const EditTimeline::Clip &c : timeline.segments()) {
        ASSERT_EQ(c.output.lower, previous);
        ASSERT_GT(c.output.upper, c.output.lower);
        ASSERT_EQ(gridValue(c.output.upper), c.output.upper);
        ASSERT_LE(c.source.lower, c.source.upper);
        previous = c.output.upper;
    }
    const std::vector<TimeRange> &deletions = timeline.deletions();
    for (std::size_t i = 0; i < deletions.size(); ++i) {
        ASSERT_LT(deletions[i].lower, deletions[i].upper);
        if (i > 0) {
            ASSERT_GT(deletions[i].lower, deletions[i - 1].upper);
        }
    }
    const std::vector<SpeedSection> &sections = timeline.speedSections();
    ASSERT_FALSE(sections.empty());
    ASSERT_EQ(sections.front().sourceStart, 0);
    for (std::size_t i = 1; i < sections.size(); ++i) {
        ASSERT_GT(sections[i].sourceStart, sections[i - 1].sourceStart);
    }
    const auto checkItems = [](const auto &items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_LT(items[i].sourceRange().lower, items[i].sourceRange().upper);
            if (i > 0) {
                // A grid tick of slack: at other speeds a bound maps back to its neighbour's
                // tick.
                ASSERT_LE(items[i - 1].sourceRange().upper,
                          items[i].sourceRange().lower + 2.0 / kGridTicksPerSecond);
            }
        }
    };
    checkItems(timeline.zoomSegments());
    checkItems(timeline.subtitles());

    const EditTimeline rebuilt(timeline.take(), timeline.edits());
    ASSERT_EQ(rebuilt.segments(), timeline.segments());
    ASSERT_EQ(rebuilt.speedSections(), timeline.speedSections());
    ASSERT_EQ(rebuilt.zoomSegments(), timeline.zoomSegments());
    ASSERT_EQ(rebuilt.subtitles(), timeline.subtitles());
    ASSERT_TRUE(rebuilt.edits() == timeline.edits());
}

TEST(TimelineEditsTest, RandomEditSequencesKeepTheInvariants)
{
    const TrackRangeEdit edits[] = {TrackRangeEdit::Move,
                                    TrackRangeEdit::Leading,
                                    TrackRangeEdit::Trailing};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        EditTimeline timeline(makeTake(30 + 30 * unit(random)));
        for (int step = 0; step < 60; ++step) {
            const double d = timeline.duration();
            const double t = unit(random) * (d + 1) - 0.5;
            switch (random() % 9) {
            case 0:
                timeline.split(t);
                break;
            case 1:
                if (!timeline.speedSections().empty()) {
                    const auto &sections = timeline.speedSections();
                    timeline.setPlaybackSpeed(kAllPlaybackSpeeds[random() % 9],
                                              sections[random() % sections.size()].sourceStart);
                }
                break;
            case 2:
                timeline.deleteOutputRange({t, t + unit(random) * 3});
                break;
            case 3:
                timeline.addZoom(t);
                break;
            case 4:
                timeline.addSubtitle(TimeRange{t, t + unit(random) * 5});
                break;
            case 5:
            case 6:
                if (!timeline.zoomSegments().empty()) {
                    const auto &zooms = timeline.zoomSegments();
                    timeline.commitZoomRange(zooms[random() % zooms.size()].id(),
                                             edits[random() % 3],
                                             (unit(random) - 0.5) * 10);
                }
                break;
            case 7:
                if (!timeline.subtitles().empty()) {
                    const auto &subtitles = timeline.subtitles();
                    timeline.commitSubtitleRange(subtitles[random() % subtitles.size()].id(),
                                                 edits[random() % 3],
                                                 (unit(random) - 0.5) * 10);
                }
                break;
            default:
                if (!timeline.zoomSegments().empty() && random() % 4 == 0) {
                    timeline.removeZoom(timeline.zoomSegments().front().id());
                }
                break;
            }
            checkInvariants(timeline);
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

} // namespace
} // namespace kestio
