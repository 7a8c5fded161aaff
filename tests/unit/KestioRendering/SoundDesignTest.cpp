#include "KestioRendering/SoundDesign.h"

#include "KestioRendering/SplitMix64.h"

#include <KestioDomain/Soundtrack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kestio {
namespace {

float peakOf(const std::vector<float> &samples)
{
    float peak = 0;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

TEST(SplitMix64Test, MatchesTheReferenceSequence)
{
    SplitMix64 random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);

    SplitMix64 unit(0);
    EXPECT_EQ(unit.nextUnit(), static_cast<double>(0xE220A8397B1DCDAFULL >> 12) / 0x1p52);
    SplitMix64 many(12345);
    for (int i = 0; i < 10000; ++i) {
        const double r = many.nextUnit();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

struct PresetCase
{
    const char *name;
    const SoundDesign &design;
    SoundCue cue;
    std::size_t samples;
};

class SoundDesignPresetTest : public ::testing::TestWithParam<PresetCase>
{};

TEST_P(SoundDesignPresetTest, HasItsLengthStaysBelowHalfAndRepeatsPerSeed)
{
    const PresetCase &c = GetParam();
    EXPECT_EQ(SoundDesign::of(c.cue), &c.design);
    for (const std::uint64_t seed : {0ULL, 1ULL, 44100ULL, 1234567ULL, ~0ULL}) {
        SCOPED_TRACE(seed);
        const std::vector<float> samples = c.design.samples(44100, seed);
        ASSERT_EQ(samples.size(), c.samples);
        const float peak = peakOf(samples);
        EXPECT_LE(peak, 0.5f);
        // The loudest sample is 0.5 · g / maximumGain with g within ±1 dB.
        EXPECT_GT(peak, 0.5f / SoundtrackAudio::maximumGain() / SoundtrackAudio::maximumGain());
        EXPECT_EQ(c.design.samples(44100, seed), samples);
        EXPECT_NE(c.design.samples(44100, seed + 1), samples);
    }
    // A cue is seeded with its sample position.
    EXPECT_EQ(SoundDesign::samples(c.cue, 44100), c.design.samples(44100, 66150));
}

INSTANTIATE_TEST_SUITE_P(
    Presets,
    SoundDesignPresetTest,
    ::testing::Values(
        PresetCase{"crisp", SoundDesign::crisp(), SoundCue::click(ClickSound::Crisp, 1.5), 3969},
        PresetCase{"deep", SoundDesign::deep(), SoundCue::click(ClickSound::Deep, 1.5), 9702},
        PresetCase{"mechanical",
                   SoundDesign::mechanical(),
                   SoundCue::typing(TypingSound::Mechanical, 1.5),
                   5733},
        PresetCase{"soft", SoundDesign::soft(), SoundCue::typing(TypingSound::Soft, 1.5), 6615}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(SoundDesignTest, SharedConstantsAndSilentCues)
{
    EXPECT_EQ(SoundDesign::longest(), 0.22);
    EXPECT_FLOAT_EQ(SoundtrackAudio::maximumGain(), 1.1220185f);
    EXPECT_EQ(SoundDesign::of(SoundCue::click(ClickSound::Off, 1)), nullptr);
    EXPECT_TRUE(SoundDesign::samples(SoundCue::typing(TypingSound::Off, 1), 44100).empty());
    // Rounded half away from zero: 0.5 / 44100 s is the position 0.5, seed 1.
    EXPECT_EQ(SoundDesign::seed(0.5 / 44100, 44100), 1u);
    EXPECT_EQ(SoundDesign::seed(2.5, 44100), 110250u);

    // An empty design still draws its phases and stays silent.
    SoundDesign empty = SoundDesign::crisp();
    empty.seconds = 0;
    EXPECT_TRUE(empty.samples(44100, 7).empty());
}

TEST(SoundDesignTest, NearbyCuesDifferSlightly)
{
    const auto a = SoundDesign::samples(SoundCue::click(ClickSound::Crisp, 1.0), 44100);
    const auto b =
        SoundDesign::samples(SoundCue::click(ClickSound::Crisp, 1.0 + 1.0 / 44100), 44100);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
}

} // namespace
} // namespace kestio
