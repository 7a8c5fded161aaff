#include "TimelineTestSupport.h"

#include <KestioDomain/EditTimeline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestio {
namespace {

using test::clip;
using test::decisionsWith;
using test::makeTake;
using Clips = std::vector<EditTimeline::Clip>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EditTimelineTest, DurationsThatAreNotAPositiveNumberGiveNoClips)
{
    for (const double duration : {0.0, -0.0, -1.0, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(duration);
        const EditTimeline timeline(makeTake(duration));
        EXPECT_TRUE(timeline.segments().empty());
        EXPECT_EQ(timeline.duration(), 0);
        EXPECT_TRUE(timeline.isEmpty());
        EXPECT_EQ(timeline.outputTimeAtOrAfter(3), 0);
        EXPECT_EQ(timeline.sourceTime(0), std::nullopt);
    }
}

struct ClipCase
{
    const char *name;
    double duration;
    std::vector<TimeRange> deletions;
    std::optional<std::vector<SpeedSection>> sections;
    Clips expected;
};

TEST(EditTimelineTest, ClipBuilderTable)
{
    const SpeedSection base{0, PlaybackSpeed::Normal};
    const SpeedSection twice{4, PlaybackSpeed::Double};
    const ClipCase cases[] = {
        {"whole take", 10, {}, {}, {clip({0, 10}, {0, 10}, {0, 10})}},
        {"touching deletions merge",
         10,
         {{2, 3}, {3, 4}},
         {},
         {clip({0, 2}, {0, 2}, {0, 2}), clip({4, 10}, {2, 8}, {4, 10})}},
        {"section starting inside a deletion governs what follows",
         10,
         {{2, 5}},
         std::vector<SpeedSection>{base, twice},
         {clip({0, 2}, {0, 2}, {0, 2}, base), clip({5, 10}, {2, 4.5}, {5, 10}, twice)}},
        {"sections split one run and share its continuous source",
         10,
         {},
         std::vector<SpeedSection>{twice},
         {clip({0, 4}, {0, 4}, {0, 10}, base), clip({4, 10}, {4, 7}, {0, 10}, twice)}},
        {"sections outside the take are dropped",
         10,
         {},
         std::vector<SpeedSection>{{-1, PlaybackSpeed::Half},
                                   {10, PlaybackSpeed::Half},
                                   {11, PlaybackSpeed::Half},
                                   {kNaN, PlaybackSpeed::Half}},
         {clip({0, 10}, {0, 10}, {0, 10})}},
        {"a stored section at 0 replaces the base section",
         10,
         {},
         std::vector<SpeedSection>{{0, PlaybackSpeed::Half}},
         {clip({0, 10}, {0, 20}, {0, 10}, {0, PlaybackSpeed::Half})}},
        {"of two sections with one start the later wins",
         10,
         {},
         std::vector<SpeedSection>{{5, PlaybackSpeed::Half}, {5, PlaybackSpeed::Triple}},
         {clip({0, 5}, {0, 5}, {0, 10}),
          clip({5, 10}, {5, 5 + 5.0 / 3}, {0, 10}, {5, PlaybackSpeed::Triple})}},
        {"kept footage shorter than half a grid unit gives no clip",
         10,
         {{2, 5}, {5.0000008, 10}},
         {},
         {clip({0, 2}, {0, 2}, {0, 2})}},
        {"a deletion past the end and an overlapping one",
         10,
         {{8, 12}, {-1, 1}},
         {},
         {clip({1, 8}, {0, 7}, {1, 8})}},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        const EditTimeline timeline(makeTake(c.duration), decisionsWith(c.deletions, c.sections));
        EXPECT_EQ(timeline.segments(), c.expected);
    }
}

TEST(EditTimelineTest, OutputEndsLieOnTheGridAndTileExactly)
{
    // Thirds at speed 0.75 and 3 give output lengths that are not grid values.
    const EditTimeline timeline(
        makeTake(10.123456789),
        decisionsWith({{1.1111111, 2.2222222}, {5.5555555, 5.7}},
                      std::vector<SpeedSection>{{0.3333333, PlaybackSpeed::ThreeQuarters},
                                                {3.3333333, PlaybackSpeed::Triple},
                                                {6.6666666, PlaybackSpeed::OneAndAQuarter}}));
    ASSERT_GE(timeline.segments().size(), 5u);
    double previous = 0;
    for (const EditTimeline::Clip &c : timeline.segments()) {
        EXPECT_EQ(c.output.lower, previous);
        EXPECT_EQ(gridValue(c.output.upper), c.output.upper);
        EXPECT_GT(c.output.upper, c.output.lower);
        previous = c.output.upper;
    }
    EXPECT_EQ(timeline.duration(), previous);
}

TEST(EditTimelineTest, MappingsAroundDeletions)
{
    const EditTimeline timeline(makeTake(10), decisionsWith({{2, 3}, {3, 4}}));
    EXPECT_EQ(EditTimeline::outputBoundary(3, timeline.segments()), 2);
    EXPECT_EQ(timeline.outputTime(3), std::nullopt);
    EXPECT_EQ(timeline.outputTime(5), 3);
    EXPECT_EQ(timeline.outputTime(10), std::nullopt);
    EXPECT_EQ(timeline.sourceTime(2), 4);
    EXPECT_EQ(timeline.sourceTime(1.5), 1.5);
    EXPECT_EQ(timeline.sourceTime(8), std::nullopt);
    EXPECT_EQ(timeline.segments().back().sourceTime(8), 10);
    EXPECT_EQ(timeline.segments().back().sourceTime(100), 10);
    EXPECT_EQ(timeline.outputTimeAtOrAfter(3), 2);
    EXPECT_EQ(timeline.outputTimeAtOrAfter(kNaN), 0);
    EXPECT_EQ(timeline.outputTimeAtOrAfter(10), 239 * kFrameDuration);
    EXPECT_EQ(EditTimeline::outputBoundary(20, timeline.segments()), 8);
    EXPECT_EQ(EditTimeline::outputBoundary(1, {}), 0);
    EXPECT_EQ(timeline.speedSection(7.9)->sourceStart, 0);
    EXPECT_EQ(timeline.speedSection(8), std::nullopt);
}

TEST(EditTimelineTest, OutputTimeAtOrAfterPastTheLastKeptFootageIsTheLastFrame)
{
    const EditTimeline timeline(makeTake(10));
    EXPECT_EQ(timeline.outputTimeAtOrAfter(10), 299 * 0.03333333333333333);
    EXPECT_EQ(timeline.outputTimeAtOrAfter(50), 299 * 0.03333333333333333);
    EXPECT_EQ(timeline.outputTimeAtOrAfter(9.5), 9.5);
}

TEST(EditTimelineTest, LastFrameStartMultipliesByTheFrameDuration)
{
    // k * 0.0333... and k / 30 differ in the last bit for some k; the timeline multiplies.
    int differing = 0;
    for (int k = 0; k < 2000; ++k) {
        const double duration = (k + 1) / 30.0;
        const EditTimeline timeline(makeTake(duration));
        SCOPED_TRACE(k);
        EXPECT_EQ(timeline.lastFrameStart(), k * 0.03333333333333333);
        if (k * 0.03333333333333333 != k / 30.0) {
            ++differing;
        }
    }
    EXPECT_GT(differing, 0);

    struct Case
    {
        double duration;
        double expected;
    };
    const Case cases[] = {
        {10, 299 * kFrameDuration},
        {0.01, 0},
        // Less than half a grid unit of frames above a whole frame count is absorbed.
        {1.0 / 30 + 1e-9, 0},
        {1.0 / 30 + 1e-4, 1 * kFrameDuration},
        {2.5, 74 * kFrameDuration},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(EditTimeline(makeTake(c.duration)).lastFrameStart(), c.expected);
    }
    EXPECT_EQ(EditTimeline(makeTake(0)).lastFrameStart(), 0);
}

TEST(EditTimelineTest, OutputRangesOfSectionsAndItems)
{
    EditDecisions decisions = decisionsWith(
        {{2, 5}},
        std::vector<SpeedSection>{{0, PlaybackSpeed::Normal}, {4, PlaybackSpeed::Double}});
    decisions.zoomSegments = {ZoomSegment(Uuid::random(), {1, 6}),
                              ZoomSegment(Uuid::random(), {2.5, 4.5})};
    decisions.subtitles = {SubtitleSegment(Uuid::random(), {6, 8}, "a")};
    const EditTimeline timeline(makeTake(10), decisions);
    EXPECT_EQ(timeline.outputRange(SpeedSection{0, PlaybackSpeed::Normal}), (TimeRange{0, 2}));
    // Sections match by start alone.
    EXPECT_EQ(timeline.outputRange(SpeedSection{4, PlaybackSpeed::Quarter}), (TimeRange{2, 4.5}));
    EXPECT_EQ(timeline.outputRange(SpeedSection{3, PlaybackSpeed::Normal}), std::nullopt);
    EXPECT_EQ(timeline.outputRange(timeline.zoomSegments()[0]), (TimeRange{1, 2.5}));
    EXPECT_EQ(timeline.outputRange(timeline.zoomSegments()[1]), std::nullopt);
    EXPECT_EQ(timeline.outputRange(timeline.subtitles()[0]), (TimeRange{2.5, 3.5}));
}

TEST(EditTimelineTest, SpeedSectionsComeBackOnlyWhenNotJustTheBase)
{
    EditTimeline timeline(makeTake(10));
    EXPECT_EQ(timeline.edits().speedSections, std::nullopt);
    ASSERT_TRUE(timeline.setPlaybackSpeed(PlaybackSpeed::Double, 0));
    EXPECT_EQ(timeline.edits().speedSections,
              (std::vector<SpeedSection>{{0, PlaybackSpeed::Double}}));

    // An empty stored list reads back as only the base section.
    const EditTimeline empty(makeTake(10), decisionsWith({}, std::vector<SpeedSection>{}));
    EXPECT_EQ(empty.speedSections(), (std::vector<SpeedSection>{{0, PlaybackSpeed::Normal}}));
    EXPECT_EQ(empty.edits().speedSections, std::nullopt);
}

TEST(EditTimelineTest, MusicLocationConvertsBack)
{
    struct Case
    {
        const char *music;
        const char *expected;
    };
    const Case cases[] = {
        {"/takes/A/song.m4a", "song.m4a"},
        {"/takes/A/music/deep/song.m4a", "music/deep/song.m4a"},
        {"/elsewhere/song.m4a", "song.m4a"},
        {"/takes/AB/song.m4a", "song.m4a"},
        {"/takes/A", "A"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.music);
        EditTimeline timeline(makeTake(10));
        timeline.setBackgroundMusicURL(std::filesystem::path(c.music));
        EXPECT_EQ(timeline.edits().musicFile, std::string(c.expected));
    }
    EditTimeline none(makeTake(10));
    EXPECT_EQ(none.edits().musicFile, std::nullopt);
}

TEST(EditTimelineTest, StoredMusicPathStaysBelowTheTakeFolder)
{
    struct Case
    {
        const char *stored;
        const char *url;
    };
    const Case cases[] = {
        {"song.m4a", "/takes/A/song.m4a"},
        {"B/song.m4a", "/takes/A/B/song.m4a"},
        {"/etc/song.m4a", "/takes/A/etc/song.m4a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EditDecisions decisions = EditDecisions::standard();
        decisions.musicFile = c.stored;
        const EditTimeline timeline(makeTake(10), decisions);
        ASSERT_TRUE(timeline.backgroundMusicURL());
        EXPECT_EQ(timeline.backgroundMusicURL()->string(), c.url);
    }
}

TEST(EditTimelineTest, AStoredMusicPathThatCouldClimbOutIsNoMusic)
{
    for (const std::string &stored : {std::string("../../../etc/passwd"),
                                      std::string("music/../../x.m4a"),
                                      std::string("./song.m4a"),
                                      std::string("music//song.m4a"),
                                      std::string("music/"),
                                      std::string(""),
                                      std::string("/"),
                                      std::string("..."),
                                      std::string("song\0.m4a", 10)}) {
        SCOPED_TRACE(stored);
        EditDecisions decisions = EditDecisions::standard();
        decisions.musicFile = stored;
        const EditTimeline timeline(makeTake(10), decisions);
        if (stored == "...") {
            ASSERT_TRUE(timeline.backgroundMusicURL()) << "a name of dots is still a name";
            EXPECT_EQ(timeline.backgroundMusicURL()->string(), "/takes/A/...");
        } else {
            EXPECT_FALSE(timeline.backgroundMusicURL());
            EXPECT_EQ(timeline.edits().musicFile, std::nullopt);
        }
    }
}

TEST(EditTimelineTest, OriginalAudioIsClampedOnlyWhenConvertedBack)
{
    struct Case
    {
        double level;
        double expected;
    };
    const Case cases[] = {{1.7, 1}, {-0.2, 0}, {0.5, 0.5}, {kNaN, 1}, {kInf, 1}, {-kInf, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        EditTimeline timeline(makeTake(10));
        timeline.setOriginalAudio(c.level);
        if (std::isnan(c.level)) {
            EXPECT_TRUE(std::isnan(timeline.originalAudio()));
        } else {
            EXPECT_EQ(timeline.originalAudio(), c.level);
        }
        EXPECT_EQ(timeline.edits().originalAudio, c.expected);
    }
}

TEST(EditTimelineTest, EditsRebuildTheSameTimeline)
{
    EditDecisions decisions = decisionsWith(
        {{2.5, 2.5}, {1, 2}, {1.5, 1.75}},
        std::vector<SpeedSection>{{6, PlaybackSpeed::Triple}, {0, PlaybackSpeed::Half}});
    decisions.zoomScale = 2.5;
    decisions.zoomSegments = {ZoomSegment(Uuid::random(), {4, 5})};
    decisions.subtitles = {SubtitleSegment(Uuid::random(), {7, 8}, "hi")};
    decisions.musicFile = "music/a.mp3";
    decisions.appearance.showKeys = false;
    const EditTimeline first(makeTake(10), decisions);
    const EditDecisions back = first.edits();
    EXPECT_EQ(back.deletions, (std::vector<TimeRange>{{1, 2}}));
    EXPECT_EQ(back.musicFile, std::string("music/a.mp3"));
    EXPECT_EQ(back.zoomScale, 2.5);
    EXPECT_EQ(back.appearance, decisions.appearance);
    const EditTimeline second(makeTake(10), back);
    EXPECT_EQ(second.segments(), first.segments());
    EXPECT_EQ(second.speedSections(), first.speedSections());
    EXPECT_EQ(second.zoomSegments(), first.zoomSegments());
    EXPECT_EQ(second.subtitles(), first.subtitles());
    EXPECT_EQ(second.backgroundMusicURL(), first.backgroundMusicURL());
    EXPECT_EQ(second.edits(), back);
}

TEST(EditTimelineTest, MergedAndLowerBound)
{
    EXPECT_EQ(EditTimeline::merged({{5, 5}, {2, 2.5}, {1, 3}, {4, 4.5}}),
              (std::vector<TimeRange>{{1, 3}, {4, 4.5}}));
    EXPECT_EQ(EditTimeline::merged({{2.5, 3}, {1, 2}}), (std::vector<TimeRange>{{1, 2}, {2.5, 3}}));
    EXPECT_EQ(EditTimeline::merged({{2, 3}, {1, 2}}), (std::vector<TimeRange>{{1, 3}}));
    const std::vector<double> times = {1, 2, 2, 3};
    EXPECT_EQ(lowerBound(times, 2), 1u);
    EXPECT_EQ(lowerBound(times, 5), 4u);
    EXPECT_EQ(lowerBound({}, 5), 0u);
}

} // namespace
} // namespace kestio
