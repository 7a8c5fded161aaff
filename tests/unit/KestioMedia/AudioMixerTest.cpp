#include "MovieFixtures.h"

#include <KestioMedia/AudioMixer.h>

#include <gtest/gtest.h>

#include <cmath>

namespace kestio {
namespace {

// A sine of amplitude 1/8 has this root mean square.
const double kToneRms = 0.125 / std::sqrt(2.0);

double rmsOf(const std::vector<float> &interleaved, std::int64_t fromFrame, std::int64_t toFrame)
{
    return test::rms(interleaved,
                     static_cast<std::size_t>(fromFrame) * 2,
                     static_cast<std::size_t>(toFrame) * 2);
}

TEST(AudioMixer, DecodesARangeAtFortyEightKilohertzStereo)
{
    const auto source = MovieSource::open(test::MovieFixtures::plain());
    const auto &track = source.audioTracks[0];
    const auto samples = decodeAudio(source.path, track.streamIndex, {600000, 1200000});
    EXPECT_EQ(samples.size(), 48000U * 2);
    EXPECT_NEAR(rmsOf(samples, 0, 48000), kToneRms, 0.005);
}

TEST(AudioMixer, StretchesKeepingLength)
{
    std::vector<float> tone(48000 * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.125f * std::sin(2 * 3.14159265f * 440 * static_cast<float>(i / 2) / 48000);
    }
    for (double tempo : {0.25, 0.5, 0.75, 2.0, 4.0}) {
        SCOPED_TRACE(tempo);
        const auto out = changeTempo(tone, tempo);
        const double expected = 48000 / tempo;
        EXPECT_NEAR(static_cast<double>(out.size() / 2), expected, expected * 0.02 + 2048);
        EXPECT_NEAR(rmsOf(out, 2048, static_cast<std::int64_t>(out.size() / 2) - 2048),
                    kToneRms,
                    0.02);
    }
}

TEST(AudioMixer, SumsInputsAtTheirLevelsAndCutsAtTheEnd)
{
    test::TempDir dir;
    test::makeTestTone(dir / "music.wav", 3, 300);
    const auto source = MovieSource::open(test::MovieFixtures::plain());
    const auto music = MovieSource::open(dir / "music.wav");
    // Source audio 0–1 s at 0.4 over the first second; the music at 0.5 for 2 s from 0,
    // cut by the movie's 2 s end.
    const std::vector<AudioInput> inputs = {
        {source.path, source.audioTracks[0].streamIndex, {{{0, 600000}, {0, 600000}}}, 0.4},
        {music.path, music.audioTracks[0].streamIndex, {{{0, 1800000}, {0, 1800000}}}, 0.5},
    };
    const MixedAudio mix = mixAudio(inputs, 1200000);
    ASSERT_EQ(mix.frameCount(), 96000);
    // Two unrelated tones add in power.
    const double both = std::sqrt(std::pow(0.4 * kToneRms, 2) + std::pow(0.5 * kToneRms, 2));
    EXPECT_NEAR(rmsOf(mix.samples, 4800, 43200), both, 0.004);
    EXPECT_NEAR(rmsOf(mix.samples, 52800, 91200), 0.5 * kToneRms, 0.003);
}

TEST(AudioMixer, PlacesSpedUpPiecesOverTheirOutputRange)
{
    const auto source = MovieSource::open(test::MovieFixtures::plain());
    const std::vector<AudioInput> inputs = {
        {source.path, source.audioTracks[0].streamIndex, {{{0, 1200000}, {600000, 1200000}}}, 1},
    };
    const MixedAudio mix = mixAudio(inputs, 1800000);
    EXPECT_LT(rmsOf(mix.samples, 0, 47000), 1e-4);
    EXPECT_NEAR(rmsOf(mix.samples, 51000, 93000), kToneRms, 0.01);
    EXPECT_LT(rmsOf(mix.samples, 97000, 144000), 1e-4);
}

TEST(AudioMixer, MixesBlockByBlockAsAWhole)
{
    test::TempDir dir;
    test::makeTestTone(dir / "music.wav", 3, 300);
    const auto source = MovieSource::open(test::MovieFixtures::plain());
    const auto music = MovieSource::open(dir / "music.wav");
    // A kept second, a cut, a second played twice as fast, and music under all of it.
    const std::vector<AudioInput> inputs = {
        {source.path,
         source.audioTracks[0].streamIndex,
         {{{0, 600000}, {0, 600000}}, {{900000, 2100000}, {600000, 1200000}}},
         0.4},
        {music.path, music.audioTracks[0].streamIndex, {{{0, 1200000}, {0, 1200000}}}, 0.5},
    };
    const MixedAudio whole = mixAudio(inputs, 1200000);
    std::vector<float> blocks;
    for (Ticks t = 0; t < 1200000; t += 150000) {
        const MixedAudio block = mixAudioRange(inputs, {t, t + 150000});
        EXPECT_EQ(block.frameCount(), 12000);
        blocks.insert(blocks.end(), block.samples.begin(), block.samples.end());
    }
    ASSERT_EQ(blocks.size(), whole.samples.size());
    // Unstretched stretches match sample for sample (within the decoder's seek accuracy);
    // the stretched one keeps its loudness.
    double difference = 0;
    for (std::size_t i = 0; i < 48000 * 2; ++i) {
        difference =
            std::max(difference, static_cast<double>(std::abs(blocks[i] - whole.samples[i])));
    }
    EXPECT_LT(difference, 0.02);

    EXPECT_NEAR(rmsOf(blocks, 50000, 94000), rmsOf(whole.samples, 50000, 94000), 0.01);
}

} // namespace
} // namespace kestio
