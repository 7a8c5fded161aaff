#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Uuid.h>
#include <KestioRendering/MovieError.h>
#include <KestioRendering/MovieFrames.h>
#include <KestioRendering/RenderedMovie.h>
#include <KestioRendering/SoundtrackFile.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

DemoTake takeOf(const std::filesystem::path &movie, double seconds)
{
    DemoTake take;
    take.url = movie;
    take.duration = seconds;
    for (double t : {0.5, 2.5, 3.2}) {
        take.interactions.emplace_back(t,
                                       Point{0.5, 0.5},
                                       InteractionKind::Click,
                                       DemoCursorShape::Arrow);
    }
    return take;
}

// Cut 1–2 s, the last second at double speed, a zoom, a tilted zoom, a subtitle, click
// sounds and a gradient background.
EditDecisions demoDecisions()
{
    EditDecisions d;
    d.appearance.background =
        MovieBackground::gradient(MovieColor(0.1, 0.2, 0.6), MovieColor(0.8, 0.3, 0.5));
    d.appearance.clickSound = ClickSound::Crisp;
    d.deletions = {{1, 2}};
    d.speedSections =
        std::vector<SpeedSection>{{0, PlaybackSpeed::Normal}, {3, PlaybackSpeed::Double}};
    d.zoomSegments = {ZoomSegment(Uuid::random(), {0.2, 0.9}),
                      ZoomSegment(Uuid::random(),
                                  {2.2, 2.9},
                                  ZoomPosition::followCursor(),
                                  2.0,
                                  ZoomRotation(10, -15, 0))};
    d.subtitles = {SubtitleSegment(Uuid::random(), {2.0, 3.0}, "Kestio")};
    return d;
}

struct BuildMovies
{
    test::TempDir dir;
    std::filesystem::path movie = dir / "take.mp4";
    std::filesystem::path tone = dir / "tone.wav";
    BuildMovies()
    {
        test::TestMovieOptions o;
        o.width = 320;
        o.height = 180;
        o.seconds = 4;
        o.toneHz = 440;
        test::makeTestMovie(movie, o);
        test::makeTestTone(tone, 1, 300);
    }
    static const BuildMovies &shared()
    {
        static const BuildMovies movies;
        return movies;
    }
};

TEST(RenderedMovieBuild, ComposesTheTimelineOverTheSource)
{
    const auto &m = BuildMovies::shared();
    const DemoTake take = takeOf(m.movie, 4);
    const EditTimeline timeline(take, demoDecisions());
    const RenderedMovie movie = RenderedMovie::build(take, timeline);
    // Kept 0–1 s and 2–3 s at normal speed, 3–4 s at double speed.
    ASSERT_EQ(movie.asset.clips.size(), 3U);
    EXPECT_EQ(movie.asset.duration(), ticksFromSeconds(timeline.duration()));
    EXPECT_EQ(movie.asset.duration(), ticksFromSeconds(2.5));
    EXPECT_EQ(movie.asset.clips[2].source, (TickRange{ticksFromSeconds(3), ticksFromSeconds(4)}));
    const QSize expected = movie.frames->outputSize(QSize(320, 180));
    EXPECT_EQ(movie.videoWidth, expected.width());
    EXPECT_EQ(movie.videoHeight, expected.height());
    ASSERT_TRUE(movie.soundtrack);
    EXPECT_TRUE(std::filesystem::exists(movie.soundtrack->url()));
    EXPECT_TRUE(movie.audioPlan.sourceID.has_value());
    EXPECT_TRUE(movie.audioPlan.cueID.has_value());
    EXPECT_EQ(movie.asset.audio.size(), 2U);

    test::TempDir out;
    movie.exportMovie(out / "demo.mp4", ExportClarity::Original, GIFPreviewDuration::Five);
    movie.exportMovie(out / "demo.gif", ExportClarity::LongEdge320, GIFPreviewDuration::Five);
    const auto streams =
        test::probe(out / "demo.mp4", "stream", "codec_tag_string,codec_name,width,height");
    ASSERT_EQ(streams.size(), 2U);
    EXPECT_EQ(streams[0].at("codec_tag_string"), "avc1");
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(test::probeFrameCount(out / "demo.mp4"), 75);
    const auto gif = test::mustRun({"gifsicle", "--info", (out / "demo.gif").string()});
    EXPECT_NE(gif.output.find("38 images"), std::string::npos) << gif.output;
    EXPECT_NE(gif.output.find("loop forever"), std::string::npos);

    // The corner of the first frame is the gradient background, not the footage.
    const auto corner = test::mustRun({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-i",
                                       (out / "demo.mp4").string(),
                                       "-frames:v",
                                       "1",
                                       "-vf",
                                       "crop=2:2:0:0",
                                       "-f",
                                       "rawvideo",
                                       "-pix_fmt",
                                       "rgb24",
                                       "-"});
    ASSERT_EQ(corner.output.size(), 12U);
    const int blue = static_cast<unsigned char>(corner.output[2]);
    const int red = static_cast<unsigned char>(corner.output[0]);
    EXPECT_GT(blue, red);
}

TEST(RenderedMovieBuild, RefusesATakeWithoutVideo)
{
    const auto &m = BuildMovies::shared();
    const DemoTake take = takeOf(m.tone, 1);
    const EditTimeline timeline(take);
    try {
        RenderedMovie::build(take, timeline);
        FAIL() << "no failure";
    } catch (const MovieError &e) {
        EXPECT_EQ(e.kind(), MovieErrorKind::NoVideo);
    }
}

TEST(RenderedMovieBuild, DeletesTheSoundFileWithTheLastCopy)
{
    const auto &m = BuildMovies::shared();
    const DemoTake take = takeOf(m.movie, 4);
    const EditTimeline timeline(take, demoDecisions());
    std::filesystem::path sound;
    {
        const RenderedMovie movie = RenderedMovie::build(take, timeline);
        const RenderedMovie copy = movie;
        sound = movie.soundtrack->url();
    }
    EXPECT_FALSE(std::filesystem::exists(sound));
}

} // namespace
} // namespace kestio
