#include "MovieFixtures.h"

#include <KestioMedia/MediaError.h>
#include <KestioMedia/MovieSource.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using test::MovieFixtures;
using test::TestMovieOptions;

struct SourceCase
{
    std::string name;
    TestMovieOptions options;
    int displayWidth;
    int displayHeight;
    int rotation;
    Ticks videoStart;
    std::size_t audioTracks;
};

TEST(MovieSource, ReadsTracksSizesRotationAndStart)
{
    auto opts = [](auto change) {
        TestMovieOptions o;
        o.seconds = 1;
        change(o);
        return o;
    };
    const std::vector<SourceCase> cases = {
        {"plain", opts([](auto &o) { o.toneHz = 440; }), 160, 120, 0, 0, 1},
        {"silent", opts([](auto &) {}), 160, 120, 0, 0, 0},
        // ffmpeg's rotate tag turns the picture counter-clockwise for display.
        {"rotated", opts([](auto &o) { o.rotation = 90; }), 120, 160, 270, 0, 0},
        {"late", opts([](auto &o) { o.startSeconds = 0.5; }), 160, 120, 0, 300000, 0},
        {"odd",
         opts([](auto &o) {
             o.width = 161;
             o.height = 121;
             o.pixelFormat = "yuv444p";
         }),
         161,
         121,
         0,
         0,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MovieSource source =
            MovieSource::open(MovieFixtures::movie("source-" + c.name, c.options));
        ASSERT_EQ(source.videoTracks.size(), 1U);
        const VideoTrack &video = source.videoTracks[0];
        EXPECT_EQ(video.displayWidth(), c.displayWidth);
        EXPECT_EQ(video.displayHeight(), c.displayHeight);
        EXPECT_EQ(video.rotation, c.rotation);
        EXPECT_EQ(video.range.start, c.videoStart);
        EXPECT_EQ(video.range.duration(), kTicksPerSecond);
        EXPECT_EQ(video.codecTag, "avc1");
        EXPECT_DOUBLE_EQ(video.framesPerSecond, 30);
        EXPECT_EQ(source.audioTracks.size(), c.audioTracks);
    }
}

TEST(MovieSource, RefusesAFileThatIsNoMovie)
{
    test::TempDir dir;
    test::writeFile(dir / "notes.mp4", "not a movie");
    EXPECT_THROW(MovieSource::open(dir / "notes.mp4"), MediaError);
    EXPECT_THROW(MovieSource::open(dir / "missing.mp4"), MediaError);
}

} // namespace
} // namespace kestio
