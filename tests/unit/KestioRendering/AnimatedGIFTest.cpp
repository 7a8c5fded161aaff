#include <KestioMedia/MovieSource.h>
#include <KestioRendering/AnimatedGIF.h>
#include <KestioRendering/MovieError.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <stdexcept>

namespace kestio {
namespace {

struct GifInfo
{
    int images = 0;
    bool loopsForever = false;
    std::vector<int> delaysCentiseconds;
    std::string screen;
};

GifInfo gifInfo(const std::filesystem::path &path)
{
    const auto result = test::runProgram({"gifsicle", "--info", path.string()});
    GifInfo info;
    std::istringstream lines(result.output);
    std::string line;
    const std::regex delay(R"(delay (\d+)\.(\d\d)s)");
    const std::regex screen(R"(logical screen (\d+x\d+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (line.find("+ image #") != std::string::npos) {
            ++info.images;
        }
        if (line.find("loop forever") != std::string::npos) {
            info.loopsForever = true;
        }
        if (std::regex_search(line, m, delay)) {
            info.delaysCentiseconds.push_back(std::stoi(m[1]) * 100 + std::stoi(m[2]));
        }
        if (std::regex_search(line, m, screen)) {
            info.screen = m[1];
        }
    }
    return info;
}

MovieComposition wholeMovie(const std::filesystem::path &path)
{
    MovieComposition c;
    c.source = MovieSource::open(path);
    c.video = c.source.videoTracks.at(0);
    c.clips = {{c.video.range, {0, c.video.range.duration()}}};
    return c;
}

VideoComposition copying(int width, int height)
{
    return {width, height, PixelLayout::Rgba, [](const VideoFrame &source, Ticks) {
                return source;
            }};
}

TEST(GifTiming, CountsFramesAndCentisecondMarksInIntegers)
{
    struct Case
    {
        Ticks span;
        std::int64_t frames;
        std::int64_t total;
        std::vector<int> firstDelays;
    };
    const std::vector<Case> cases = {
        {3 * kTicksPerSecond, 45, 300, {7, 6, 7, 7, 6, 7, 7}},
        {15 * kTicksPerSecond, 225, 1500, {7, 6, 7}},
        {12000, 1, 2, {2}},    // 0.02 s: one frame, never none
        {20000, 1, 3, {3}},    // 1/30 s: half a GIF frame rounds up
        {6 * 3000, 1, 3, {3}}, // 0.03 s
        {1, 1, 1, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.span);
        const GifTiming t = GifTiming::forSpan(c.span);
        EXPECT_EQ(t.frameCount, c.frames);
        EXPECT_EQ(t.totalCentiseconds, c.total);
        ASSERT_EQ(t.delays.size(), static_cast<std::size_t>(c.frames));
        EXPECT_TRUE(std::equal(c.firstDelays.begin(), c.firstDelays.end(), t.delays.begin()));
        int sum = 0;
        for (int d : t.delays) {
            EXPECT_GT(d, 0);
            sum += d;
        }
        EXPECT_EQ(sum, c.total);
    }
}

TEST(AnimatedGIF, WritesALoopingGifOfTheOpeningSeconds)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 3;
    test::makeTestMovie(dir / "three.mp4", o);
    o.seconds = 6;
    test::makeTestMovie(dir / "six.mp4", o);
    struct Case
    {
        std::string movie;
        GIFPreviewDuration limit;
        int images;
        int total;
    };
    const std::vector<Case> cases = {
        {"three.mp4", GIFPreviewDuration::Five, 45, 300},
        {"six.mp4", GIFPreviewDuration::Five, 75, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.movie);
        const auto out = dir / (c.movie + ".gif");
        AnimatedGIF::write(wholeMovie(dir / c.movie), copying(160, 120), c.limit, out);
        const GifInfo info = gifInfo(out);
        EXPECT_EQ(info.images, c.images);
        EXPECT_TRUE(info.loopsForever);
        EXPECT_EQ(info.screen, "160x120");
        ASSERT_EQ(info.delaysCentiseconds.size(), static_cast<std::size_t>(c.images));
        EXPECT_EQ(
            std::vector<int>(info.delaysCentiseconds.begin(), info.delaysCentiseconds.begin() + 6),
            (std::vector<int>{7, 6, 7, 7, 6, 7}));
        int sum = 0;
        for (int d : info.delaysCentiseconds) {
            sum += d;
        }
        EXPECT_EQ(sum, c.total);
        // Frame i shows source frame 2i (15 of 30 fps): read back frame 10 of the GIF.
        const auto png = dir / "f.png";
        const auto frame = test::runProgram({"ffmpeg",
                                             "-v",
                                             "error",
                                             "-i",
                                             out.string(),
                                             "-vf",
                                             "select=eq(n\\,10)",
                                             "-frames:v",
                                             "1",
                                             "-f",
                                             "rawvideo",
                                             "-pix_fmt",
                                             "bgra",
                                             "-"});
        ASSERT_EQ(frame.output.size(), 160U * 120U * 4U);
        EXPECT_EQ(test::readFrameCode(reinterpret_cast<const std::uint8_t *>(frame.output.data()),
                                      160,
                                      120,
                                      640),
                  20);
    }
}

TEST(AnimatedGIF, RefusesAMovieWithoutLengthAndMakesNoFile)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 0.5;
    test::makeTestMovie(dir / "m.mp4", o);
    MovieComposition empty = wholeMovie(dir / "m.mp4");
    empty.clips.clear();
    try {
        AnimatedGIF::write(empty, copying(160, 120), GIFPreviewDuration::Five, dir / "e.gif");
        FAIL() << "no failure";
    } catch (const MovieError &e) {
        EXPECT_EQ(e.kind(), MovieErrorKind::Empty);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "e.gif"));
}

TEST(AnimatedGIF, StopsBetweenFramesWithTheCheckpointsFailure)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 2;
    test::makeTestMovie(dir / "m.mp4", o);
    int frames = 0;
    EXPECT_THROW(AnimatedGIF::write(wholeMovie(dir / "m.mp4"),
                                    copying(160, 120),
                                    GIFPreviewDuration::Five,
                                    dir / "c.gif",
                                    [&] {
                                        if (++frames == 5) {
                                            throw std::runtime_error("cancelled");
                                        }
                                    }),
                 std::runtime_error);
    EXPECT_EQ(frames, 5);
}

TEST(AnimatedGIF, FailsWhenTheFileCannotBeMade)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 0.5;
    test::makeTestMovie(dir / "m.mp4", o);
    try {
        AnimatedGIF::write(wholeMovie(dir / "m.mp4"),
                           copying(160, 120),
                           GIFPreviewDuration::Five,
                           dir / "missing" / "x.gif");
        FAIL() << "no failure";
    } catch (const MovieError &e) {
        EXPECT_EQ(e.kind(), MovieErrorKind::CannotExportGif);
    }
}

} // namespace
} // namespace kestio
