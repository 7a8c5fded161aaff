#include "KestioRendering/SoundtrackMix.h"

#include "KestioRendering/MovieError.h"
#include "KestioRendering/SoundDesign.h"
#include "KestioRendering/SoundtrackWave.h"

#include <KestioDomain/Soundtrack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Soundtrack sampleTrack()
{
    return {2.5,
            {SoundCue::click(ClickSound::Crisp, 0.0),
             SoundCue::typing(TypingSound::Mechanical, 0.3),
             // Reaches across the first block seam.
             SoundCue::click(ClickSound::Deep, 0.95),
             SoundCue::typing(TypingSound::Soft, 1.999),
             // Runs past the end of the track.
             SoundCue::click(ClickSound::Deep, 2.45)}};
}

std::vector<std::int16_t> blockwise(const SoundtrackMix &mix, std::uint64_t blockSize)
{
    std::vector<std::int16_t> all;
    for (std::uint64_t a = 0; a < mix.sampleCount(); a += blockSize) {
        const auto block = mix.block(a, std::min(a + blockSize, mix.sampleCount()));
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

TEST(SoundtrackMixTest, CountsSamplesUpward)
{
    const std::pair<double, std::uint64_t> cases[] = {{2.5, 110250},
                                                      {0.5, 22050},
                                                      {0.0, 0},
                                                      {1e-9, 1},
                                                      {3600, 158760000}};
    for (const auto &[duration, count] : cases) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(SoundtrackMix(Soundtrack{duration, {}}).sampleCount(), count);
    }
    for (const double duration : {-1.0, kNaN, kInfinity}) {
        SCOPED_TRACE(duration);
        EXPECT_THROW(SoundtrackMix(Soundtrack{duration, {}}), MovieError);
    }
}

TEST(SoundtrackMixTest, BlocksJoinWithoutSeams)
{
    const SoundtrackMix mix(sampleTrack());
    const auto whole = mix.block(0, mix.sampleCount());
    ASSERT_EQ(whole.size(), 110250u);
    for (const std::uint64_t size : {44100ULL, 1000ULL, 9701ULL, 1ULL << 20}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(blockwise(mix, size), whole);
    }
    EXPECT_TRUE(mix.block(5, 5).empty());
}

TEST(SoundtrackMixTest, ALoneCueIsItsSoundConvertedToSixteenBits)
{
    const SoundCue cue = SoundCue::click(ClickSound::Deep, 0.95);
    const SoundtrackMix mix(Soundtrack{2.0, {cue}});
    const auto mixed = mix.block(0, mix.sampleCount());
    const auto sound = SoundDesign::samples(cue, 44100);
    const std::size_t m = 41895; // round(0.95 × 44100)
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        const bool inside = i >= m && i < m + sound.size();
        const double expected =
            inside ? std::round(static_cast<double>(sound[i - m]) * 32768.0) : 0.0;
        ASSERT_EQ(mixed[i], expected) << "sample " << i;
    }
    const auto [low, high] = std::minmax_element(mixed.begin(), mixed.end());
    EXPECT_LE(std::max(-*low, static_cast<int>(*high)), 16384);
    EXPECT_GT(std::max(-*low, static_cast<int>(*high)), 10000);
}

TEST(SoundtrackMixTest, OverlappingCuesAddAndClamp)
{
    std::vector<SoundCue> cues(6, SoundCue::click(ClickSound::Crisp, 0.1));
    const SoundtrackMix loud(Soundtrack{0.3, cues});
    const auto samples = loud.block(0, loud.sampleCount());
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_EQ(*high, 32767);
    EXPECT_EQ(*low, -32768);

    const SoundtrackMix two(Soundtrack{0.3, {cues[0], cues[0]}});
    const SoundtrackMix one(Soundtrack{0.3, {cues[0]}});
    const auto doubled = two.block(0, two.sampleCount());
    const auto single = one.block(0, one.sampleCount());
    for (std::size_t i = 0; i < single.size(); ++i) {
        ASSERT_LE(std::abs(doubled[i] - 2 * single[i]), 1) << "sample " << i;
    }
}

TEST(SoundtrackMixTest, SilentAndUnplaceableCuesContributeNothing)
{
    const SoundtrackMix mix(Soundtrack{1.0,
                                       {SoundCue::click(ClickSound::Off, 0.2),
                                        SoundCue::typing(TypingSound::Off, 0.4),
                                        SoundCue::click(ClickSound::Crisp, kNaN),
                                        SoundCue::click(ClickSound::Crisp, -0.01),
                                        SoundCue::click(ClickSound::Crisp, kInfinity)}});
    const auto samples = mix.block(0, mix.sampleCount());
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SoundtrackWaveTest, HeaderBytes)
{
    const std::array<std::uint8_t, 44> expected = {
        'R',  'I',  'F',  'F',  0xDC, 0x5C, 0x03, 0x00, 'W',  'A',  'V',  'E',  'f',  'm',  't',
        ' ',  0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x88, 0x58,
        0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 'd',  'a',  't',  'a',  0xB8, 0x5C, 0x03, 0x00};
    EXPECT_EQ(SoundtrackWave::header(220344), expected);

    const auto largest = SoundtrackWave::header(SoundtrackWave::kMaximumDataBytes);
    EXPECT_EQ(std::vector<std::uint8_t>(largest.begin() + 4, largest.begin() + 8),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_THROW(SoundtrackWave::header(SoundtrackWave::kMaximumDataBytes + 1), MovieError);
}

TEST(SoundtrackWaveTest, HandsOutTheHeaderThenSecondBlocks)
{
    const SoundtrackMix mix(sampleTrack());
    SoundtrackWave wave{mix};
    EXPECT_EQ(wave.dataBytes(), 220500u);
    const auto header = wave.next();
    ASSERT_TRUE(header.has_value());
    const auto expectedHeader = SoundtrackWave::header(220500);
    EXPECT_EQ(*header, std::vector<std::uint8_t>(expectedHeader.begin(), expectedHeader.end()));

    const auto whole = mix.block(0, mix.sampleCount());
    std::size_t offset = 0;
    for (const std::size_t bytes : {88200u, 88200u, 44100u}) {
        const auto block = wave.next();
        ASSERT_TRUE(block.has_value());
        ASSERT_EQ(block->size(), bytes);
        for (std::size_t i = 0; i < bytes / 2; ++i) {
            const auto sample =
                static_cast<std::int16_t>((*block)[2 * i] | ((*block)[2 * i + 1] << 8));
            ASSERT_EQ(sample, whole[offset + i]);
        }
        offset += bytes / 2;
    }
    EXPECT_FALSE(wave.next().has_value());
    EXPECT_FALSE(wave.next().has_value());
}

TEST(SoundtrackWaveTest, RefusesTracksBeyondThirtyTwoBitSizes)
{
    // 13.5 hours fit, 13.6 do not; nothing is rendered to find out.
    EXPECT_NO_THROW(SoundtrackWave(SoundtrackMix(Soundtrack{48600, {}})));
    try {
        SoundtrackWave wave{SoundtrackMix(Soundtrack{48960, {}})};
        ADD_FAILURE() << "no failure";
    } catch (const MovieError &e) {
        EXPECT_EQ(e, MovieError::cannotSoundtrack());
    }
}

} // namespace
} // namespace kestio
