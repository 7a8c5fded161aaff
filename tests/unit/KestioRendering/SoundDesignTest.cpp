#include "KestioRendering/SoundDesign.h"

#include "KestioRendering/SplitMix64.h"

#include <KestioDomain/Soundtrack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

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

// The rendering written the slow, obvious way: exp and sin for every sample.
std::vector<float> plainRendering(const SoundDesign &d, std::uint64_t seed)
{
    constexpr double kTwoPi = 2 * std::numbers::pi;
    constexpr double r = 44100;
    SplitMix64 random(seed);
    const double speed = 0.97 + 0.06 * random.nextUnit();
    const double gain = std::pow(10.0, (2 * random.nextUnit() - 1) / 20);
    std::vector<float> out(static_cast<std::size_t>(std::round(r * d.seconds)), 0.0f);
    const auto k = static_cast<float>(1 - std::exp(-kTwoPi * d.noiseCutoff * speed / r));
    float y = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double e = std::exp(-(static_cast<double>(i) / r) / d.noiseDecay);
        y = y + k * (static_cast<float>(2 * random.nextUnit() - 1) - y);
        out[i] = d.noiseLevel * static_cast<float>(e) * y;
    }
    for (const auto &mode : d.modes) {
        const double phase = kTwoPi * random.nextUnit();
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / r;
            out[i] += static_cast<float>(std::exp(-t / (mode.decay / speed))) * mode.level
                      * static_cast<float>(std::sin(phase + t * kTwoPi * mode.frequency * speed));
        }
    }
    const float scale = 0.5f / SoundtrackAudio::maximumGain() / peakOf(out);
    for (float &sample : out) {
        sample = sample * scale * static_cast<float>(gain);
    }
    return out;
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
    for (const double invalid : {-1.0, std::nan(""), 1e300}) {
        SCOPED_TRACE(invalid);
        EXPECT_EQ(SoundDesign::seed(invalid, 44100), 0u);
    }
    for (const double invalid : {-1.0, std::nan("")}) {
        SCOPED_TRACE(invalid);
        EXPECT_TRUE(
            SoundDesign::samples(SoundCue::click(ClickSound::Crisp, invalid), 44100).empty());
    }

    // An empty design still draws its phases and stays silent.
    SoundDesign empty = SoundDesign::crisp();
    empty.seconds = 0;
    EXPECT_TRUE(empty.samples(44100, 7).empty());
}

TEST(SoundDesignTest, AgreesWithThePlainFormulaToTheSixteenBitSample)
{
    for (const SoundDesign *design : {&SoundDesign::crisp(),
                                      &SoundDesign::deep(),
                                      &SoundDesign::mechanical(),
                                      &SoundDesign::soft()}) {
        for (const std::uint64_t seed : {0ULL, 99ULL, 4410000ULL}) {
            const auto fast = design->samples(44100, seed);
            const auto plain = plainRendering(*design, seed);
            ASSERT_EQ(fast.size(), plain.size());
            for (std::size_t i = 0; i < fast.size(); ++i) {
                ASSERT_NEAR(fast[i], plain[i], 1e-7) << "sample " << i;
                ASSERT_EQ(std::round(fast[i] * 32768.0), std::round(plain[i] * 32768.0));
            }
        }
    }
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
