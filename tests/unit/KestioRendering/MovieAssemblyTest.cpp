#include <KestioMedia/FrameSource.h>
#include <KestioRendering/MovieAssembly.h>
#include <KestioRendering/MovieError.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestio {
namespace {

// Movies shared by the tests of this file, made once.
struct Movies
{
    test::TempDir dir;
    std::filesystem::path voiced = dir / "voiced.mp4"; // 4 s, 440 Hz tone
    std::filesystem::path silent = dir / "silent.mp4"; // 2 s, no audio
    std::filesystem::path music = dir / "music.m4a";   // 3 s tone
    std::filesystem::path tone = dir / "tone.wav";     // 1 s tone

    Movies()
    {
        test::TestMovieOptions o;
        o.seconds = 4;
        o.toneHz = 440;
        test::makeTestMovie(voiced, o);
        o = {};
        o.seconds = 2;
        test::makeTestMovie(silent, o);
        test::makeTestTone(music, 3, 300);
        test::makeTestTone(tone, 1, 600);
    }

    static const Movies &shared()
    {
        static const Movies movies;
        return movies;
    }
};

TickRange ticks(double a, double b)
{
    return {ticksFromSeconds(a), ticksFromSeconds(b)};
}

TEST(MovieAssembly, LaysKeptClipsAtTheirSpeedsAndCutsAtTheSourceEnd)
{
    const auto &m = Movies::shared();
    // Kept: 0–1 s normal, 2–3 s double, 3–3.5 s quarter, 3.5–5 s double (cut at 4 s).
    const std::vector<KeptClip> clips = {
        {0, 1, 0, 1, 1},
        {2, 3, 1, 1.5, 2},
        {3, 3.5, 1.5, 3.5, 0.25},
        {3.5, 5, 3.5, 4.25, 2},
    };
    const MovieAssembly a = MovieAssembly::assemble(m.voiced, clips, 1, std::nullopt, std::nullopt);
    const std::vector<CompositionClip> expected = {
        {ticks(0, 1), ticks(0, 1)},
        {ticks(2, 3), ticks(1, 1.5)},
        {ticks(3, 3.5), ticks(1.5, 3.5)},
        {ticks(3.5, 4), ticks(3.5, 3.75)}, // what is left, at double speed
    };
    EXPECT_EQ(a.asset.clips, expected);
    EXPECT_EQ(a.asset.duration(), ticksFromSeconds(3.75));
    ASSERT_EQ(a.asset.audio.size(), 1U);
    EXPECT_EQ(a.audioPlan.sourceID, a.asset.audio[0].trackID);
    EXPECT_EQ(a.audioPlan.sourceVolume, 1);
    // The audio track is a little longer than the video (encoder priming), so its pieces
    // follow the video's except where its own end cuts them.
    ASSERT_EQ(a.asset.audio[0].pieces.size(), 4U);
    EXPECT_EQ(a.asset.audio[0].pieces[1].output, ticks(1, 1.5));
    EXPECT_EQ(a.asset.audio[0].pieces[2].output, ticks(1.5, 3.5));
}

TEST(MovieAssembly, ShowsTheRightSourceFrameAtEverySpeed)
{
    const auto &m = Movies::shared();
    for (const double speed : {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0}) {
        SCOPED_TRACE(speed);
        // 0–0.5 s kept, 0.5–1 s deleted, 1–2 s at the speed.
        const double end = 0.5 + 1.0 / speed;
        const MovieAssembly a =
            MovieAssembly::assemble(m.voiced,
                                    {{0, 0.5, 0, 0.5, 1}, {1, 2, 0.5, end, speed}},
                                    1,
                                    std::nullopt,
                                    std::nullopt);
        EXPECT_EQ(a.asset.duration(), ticksFromSeconds(end));
        FrameSource frames(a.asset, PixelLayout::Bgra);
        for (std::int64_t k = 0; k < a.asset.outputFrameCount(); ++k) {
            const VideoFrame *f = frames.outputFrame(outputFrameTime(k));
            ASSERT_NE(f, nullptr);
            // Output frame k at k/30 s shows source frame ⌊30·s⌋ of its mapped time s.
            const std::int64_t expected =
                k < 15
                    ? k
                    : 30 + ((k - 15) * 20000 * 600000 / ticksFromSeconds(end - 0.5)) * 30 / 600000;
            EXPECT_EQ(test::readFrameCode(f->bytes.data(), f->width, f->height, f->stride),
                      expected)
                << "output frame " << k;
        }
    }
}

TEST(MovieAssembly, SkipsClipsBeyondTheSourceAndRefusesNothingKept)
{
    const auto &m = Movies::shared();
    const std::vector<std::vector<KeptClip>> cases = {
        {},
        {{5, 6, 0, 1, 1}},
        {{4, 8, 0, 2, 2}},
    };
    for (const auto &clips : cases) {
        SCOPED_TRACE(clips.size());
        try {
            MovieAssembly::assemble(m.voiced, clips, 1, std::nullopt, std::nullopt);
            FAIL() << "no failure";
        } catch (const MovieError &e) {
            EXPECT_EQ(e.kind(), MovieErrorKind::Empty);
            EXPECT_EQ(e.description(), "请至少保留一段画面再导出。");
        }
    }
}

TEST(MovieAssembly, NamesItsFailures)
{
    const auto &m = Movies::shared();
    const std::vector<KeptClip> clips = {{0, 1, 0, 1, 1}};
    struct Case
    {
        std::string name;
        std::filesystem::path source;
        std::optional<std::filesystem::path> music;
        std::optional<std::filesystem::path> sounds;
        MovieErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"audio-only source", m.music, std::nullopt, std::nullopt, MovieErrorKind::NoVideo},
        {"music without audio", m.voiced, m.silent, std::nullopt, MovieErrorKind::UnplayableAudio},
        {"sounds without audio",
         m.voiced,
         std::nullopt,
         m.silent,
         MovieErrorKind::CannotSoundtrack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MovieAssembly::assemble(c.source, clips, 1, c.music, c.sounds);
            FAIL() << "no failure";
        } catch (const MovieError &e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

TEST(MovieAssembly, ChecksForCancellationBeforeEveryClipAndTheMusic)
{
    const auto &m = Movies::shared();
    const std::vector<KeptClip> clips = {{0, 1, 0, 1, 1}, {2, 3, 1, 2, 1}};
    int checks = 0;
    MovieAssembly::assemble(m.voiced, clips, 1, m.music, std::nullopt, [&] { ++checks; });
    EXPECT_EQ(checks, 3);
    EXPECT_THROW(MovieAssembly::assemble(m.voiced,
                                         clips,
                                         1,
                                         m.music,
                                         std::nullopt,
                                         [] { throw std::runtime_error("cancelled"); }),
                 std::runtime_error);
}

TEST(MovieAssembly, PlansTheAudioLevels)
{
    const auto &m = Movies::shared();
    const std::vector<KeptClip> clips = {{0, 2, 0, 2, 1}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::string name;
        std::filesystem::path source;
        double level;
        bool music;
        bool sounds;
        std::size_t tracks;
        std::optional<std::vector<double>> mix;
    };
    const std::vector<Case> cases = {
        {"silent source, music", m.silent, 1, true, false, 1, std::nullopt},
        {"silent source, music, sounds", m.silent, 1, true, true, 2, std::vector<double>{0.5, 1}},
        {"source at full level", m.voiced, 1, false, false, 1, std::nullopt},
        {"source at 0.4", m.voiced, 0.4, false, false, 1, std::vector<double>{0.4}},
        {"source left out", m.voiced, 0, false, false, 0, std::nullopt},
        {"level not a number", m.voiced, nan, false, false, 1, std::nullopt},
        {"level above 1", m.voiced, 3, true, false, 2, std::vector<double>{1, 0.5}},
        {"everything", m.voiced, 0.4, true, true, 3, std::vector<double>{0.4, 0.5, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MovieAssembly a =
            MovieAssembly::assemble(c.source,
                                    clips,
                                    c.level,
                                    c.music ? std::optional(m.music) : std::nullopt,
                                    c.sounds ? std::optional(m.tone) : std::nullopt);
        EXPECT_EQ(a.asset.audio.size(), c.tracks);
        EXPECT_EQ(a.audioPlan.mix(a.asset), c.mix);
    }
}

TEST(MovieAssembly, PlaysTheMusicOnceForTheShorterLength)
{
    const auto &m = Movies::shared();
    const std::vector<std::pair<double, double>> cases = {{2, 2}, {4, 3}}; // movie, music heard
    for (const auto &[movie, heard] : cases) {
        SCOPED_TRACE(movie);
        const MovieAssembly a =
            MovieAssembly::assemble(m.voiced, {{0, movie, 0, movie, 1}}, 0, m.music, std::nullopt);
        ASSERT_EQ(a.asset.audio.size(), 1U);
        ASSERT_EQ(a.asset.audio[0].pieces.size(), 1U);
        EXPECT_EQ(a.asset.audio[0].pieces[0].output.start, 0);
        EXPECT_NEAR(secondsFromTicks(a.asset.audio[0].pieces[0].output.end), heard, 0.001);
        EXPECT_EQ(a.audioPlan.musicID, a.asset.audio[0].trackID);
    }
}

} // namespace
} // namespace kestio
