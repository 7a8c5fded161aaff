#include "TimelineTestSupport.h"

#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Soundtrack.h>

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace kestio {
namespace {

using test::decisionsWith;
using test::makeTake;

InteractionSample sample(double time, InteractionKind kind)
{
    return InteractionSample(time, {0.5, 0.5}, kind, DemoCursorShape::Arrow);
}

EditTimeline timelineWith(std::vector<InteractionSample> samples,
                          ClickSound click,
                          TypingSound typing,
                          EditDecisions decisions = EditDecisions::standard())
{
    decisions.appearance.clickSound = click;
    decisions.appearance.typingSound = typing;
    return EditTimeline(makeTake(10, std::move(samples)), decisions);
}

TEST(SoundtrackTest, CueTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<InteractionSample> all = {sample(1, InteractionKind::Move),
                                                sample(2, InteractionKind::Click),
                                                sample(3, InteractionKind::Typing),
                                                sample(4, InteractionKind::Selection),
                                                sample(5, InteractionKind::Drag),
                                                sample(6, InteractionKind::Release),
                                                sample(7, InteractionKind::Hidden),
                                                sample(nan, InteractionKind::Click)};
    struct Case
    {
        const char *name;
        ClickSound click;
        TypingSound typing;
        std::vector<SoundCue> expected;
    };
    const Case cases[] = {
        {"both off", ClickSound::Off, TypingSound::Off, {}},
        {"only clicks", ClickSound::Deep, TypingSound::Off, {SoundCue::click(ClickSound::Deep, 2)}},
        {"only typing",
         ClickSound::Off,
         TypingSound::Soft,
         {SoundCue::typing(TypingSound::Soft, 3), SoundCue::typing(TypingSound::Soft, 4)}},
        {"both",
         ClickSound::Crisp,
         TypingSound::Mechanical,
         {SoundCue::click(ClickSound::Crisp, 2),
          SoundCue::typing(TypingSound::Mechanical, 3),
          SoundCue::typing(TypingSound::Mechanical, 4)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Soundtrack soundtrack = timelineWith(all, c.click, c.typing).soundtrack();
        EXPECT_EQ(soundtrack.cues, c.expected);
        EXPECT_EQ(soundtrack.duration, 10);
        EXPECT_EQ(soundtrack.isSilent(), c.expected.empty());
    }
}

TEST(SoundtrackTest, CuesFollowDeletionsAndSpeed)
{
    const Soundtrack cut = timelineWith({sample(5, InteractionKind::Click),
                                         sample(3, InteractionKind::Click),
                                         sample(10, InteractionKind::Click),
                                         sample(-1, InteractionKind::Click)},
                                        ClickSound::Crisp,
                                        TypingSound::Off,
                                        decisionsWith({{2, 4}}))
                               .soundtrack();
    EXPECT_EQ(cut.cues, (std::vector<SoundCue>{SoundCue::click(ClickSound::Crisp, 3)}));
    EXPECT_EQ(cut.duration, 8);

    const Soundtrack fast =
        timelineWith({sample(6, InteractionKind::Typing)},
                     ClickSound::Off,
                     TypingSound::Soft,
                     decisionsWith({}, std::vector<SpeedSection>{{4, PlaybackSpeed::Double}}))
            .soundtrack();
    EXPECT_EQ(fast.cues, (std::vector<SoundCue>{SoundCue::typing(TypingSound::Soft, 5)}));
}

TEST(SoundtrackTest, CueTimesAreNotSnappedAndSortStably)
{
    // Source 1/3 s at triple speed maps to 1/9 s, which is no grid value.
    const Soundtrack soundtrack =
        timelineWith({sample(2, InteractionKind::Typing),
                      sample(2, InteractionKind::Click),
                      sample(1.0 / 3, InteractionKind::Click)},
                     ClickSound::Crisp,
                     TypingSound::Soft,
                     decisionsWith({}, std::vector<SpeedSection>{{0, PlaybackSpeed::Triple}}))
            .soundtrack();
    const std::vector<SoundCue> expected = {SoundCue::click(ClickSound::Crisp, (1.0 / 3) / 3),
                                            SoundCue::typing(TypingSound::Soft, 2.0 / 3),
                                            SoundCue::click(ClickSound::Crisp, 2.0 / 3)};
    EXPECT_EQ(soundtrack.cues, expected);
    EXPECT_NE(gridValue(soundtrack.cues[0].time()), soundtrack.cues[0].time());
}

TEST(SoundtrackTest, EqualityAndHashing)
{
    const SoundCue a = SoundCue::click(ClickSound::Crisp, 1);
    EXPECT_EQ(a, SoundCue::click(ClickSound::Crisp, 1));
    EXPECT_NE(a, SoundCue::click(ClickSound::Deep, 1));
    EXPECT_NE(a, SoundCue::click(ClickSound::Crisp, 2));
    EXPECT_NE(a, SoundCue::typing(TypingSound::Mechanical, 1));
    EXPECT_EQ(a.time(), 1);
    ASSERT_NE(a.asClick(), nullptr);
    EXPECT_EQ(a.asTyping(), nullptr);
    EXPECT_EQ(std::hash<SoundCue>{}(SoundCue::click(ClickSound::Crisp, 0.0)),
              std::hash<SoundCue>{}(SoundCue::click(ClickSound::Crisp, -0.0)));
    const std::unordered_set<SoundCue> set = {a, a, SoundCue::typing(TypingSound::Soft, 1)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ((Soundtrack{3, {a}}), (Soundtrack{3, {a}}));
    EXPECT_NE((Soundtrack{3, {a}}), (Soundtrack{4, {a}}));
}

} // namespace
} // namespace kestio
