#include <KestioMedia/FrameScaler.h>
#include <KestioMedia/MovieSource.h>
#include <KestioRendering/AnimatedGIF.h>
#include <KestioRendering/MovieError.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
    const auto result = test::mustRun({"gifsicle", "--info", path.string()});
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
    return {width,
            height,
            PixelLayout::Rgba,
            [](const VideoFrame &source, Ticks) { return source; },
            {},
            {}};
}

// One image of a GIF as stored, and the picture a viewer shows after it.
struct ShownImage
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool ownPalette = false;
    std::vector<std::array<int, 3>> shown; // the whole screen, row by row
};

// Decodes a GIF with giflib and plays it as a viewer does: each image drawn over the last
// (disposal "do not"), its transparent pixels leaving what was there.
std::vector<ShownImage> playGif(const std::filesystem::path &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::vector<std::array<int, 3>> screen(static_cast<std::size_t>(gif->SWidth)
                                           * static_cast<std::size_t>(gif->SHeight));
    std::vector<ShownImage> images;
    for (int n = 0; n < gif->ImageCount; ++n) {
        const SavedImage &saved = gif->SavedImages[n];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, n, &control);
        const GifImageDesc &d = saved.ImageDesc;
        const ColorMapObject *map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = saved.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor) {
                    continue;
                }
                const GifColorType &c = map->Colors[index];
                screen[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] = {c.Red,
                                                                                            c.Green,
                                                                                            c.Blue};
            }
        }
        images.push_back({d.Left, d.Top, d.Width, d.Height, d.ColorMap != nullptr, screen});
    }
    DGifCloseFile(gif, &error);
    return images;
}

using Painter = std::function<std::array<int, 3>(int x, int y, int frame)>;

// A composition that ignores the source and paints each GIF frame (15 per second).
VideoComposition painting(int width, int height, Painter paint)
{
    return {width,
            height,
            PixelLayout::Rgba,
            [=](const VideoFrame &, Ticks time) {
                const int frame = static_cast<int>(time / (kTicksPerSecond / 15));
                VideoFrame out = VideoFrame::allocate(width, height, PixelLayout::Rgba);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const auto c = paint(x, y, frame);
                        std::uint8_t *p = out.row(y) + 4 * x;
                        p[0] = static_cast<std::uint8_t>(c[0]);
                        p[1] = static_cast<std::uint8_t>(c[1]);
                        p[2] = static_cast<std::uint8_t>(c[2]);
                        p[3] = 255;
                    }
                }
                return out;
            },
            {},
            {}};
}

// A window-like still picture: a light page, a dark bar, a soft gradient and some "text".
std::array<int, 3> screenPicture(int x, int y)
{
    if (y < 16) {
        return {40, 44, 52};
    }
    if ((x / 3 + y / 5) % 7 == 0 && y > 40 && y < 90 && x > 10 && x < 150) {
        return {20, 20, 20};
    }
    return {235 - y / 8, 238 - y / 10, 242 - x / 12};
}

int largestDifference(const std::vector<std::array<int, 3>> &shown,
                      int width,
                      const Painter &paint,
                      int frame)
{
    int largest = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto want = paint(static_cast<int>(i) % width, static_cast<int>(i) / width, frame);
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest,
                               std::abs(shown[i][static_cast<std::size_t>(c)]
                                        - want[static_cast<std::size_t>(c)]));
        }
    }
    return largest;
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
        int width = 160;
        int height = 120;
    };
    // The large frames do not all fit in memory at once: the clip is read twice, the
    // palette sampled first.
    const std::vector<Case> cases = {
        {"three.mp4", GIFPreviewDuration::Five, 45, 300},
        {"six.mp4", GIFPreviewDuration::Five, 75, 500},
        {"six.mp4", GIFPreviewDuration::Five, 75, 500, 1280, 720},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.movie + " at " + std::to_string(c.width));
        const auto out = dir / (c.movie + ".gif");
        VideoComposition composition = copying(c.width, c.height);
        composition.compose = [&c](const VideoFrame &source, Ticks) {
            return scaleFrame(source, c.width, c.height);
        };
        AnimatedGIF::write(wholeMovie(dir / c.movie), composition, c.limit, out);
        const GifInfo info = gifInfo(out);
        EXPECT_EQ(info.images, c.images);
        EXPECT_TRUE(info.loopsForever);
        EXPECT_EQ(info.screen, std::to_string(c.width) + "x" + std::to_string(c.height));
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
        const auto frame = test::mustRun({"ffmpeg",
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
        ASSERT_EQ(frame.output.size(), static_cast<std::size_t>(c.width) * c.height * 4);
        EXPECT_EQ(test::readFrameCode(reinterpret_cast<const std::uint8_t *>(frame.output.data()),
                                      c.width,
                                      c.height,
                                      c.width * 4),
                  20);
    }
}

TEST(GifTiming, SamplesThePaletteFromFramesSpreadOverTheClip)
{
    EXPECT_EQ(GifTiming::forSpan(kTicksPerSecond / 5).paletteSamples,
              (std::vector<std::int64_t>{0, 1, 2}));
    const GifTiming fifteen = GifTiming::forSpan(15 * kTicksPerSecond);
    ASSERT_EQ(fifteen.paletteSamples.size(), 32U);
    EXPECT_EQ(fifteen.paletteSamples.front(), 0);
    EXPECT_EQ(fifteen.paletteSamples[1], 7);
    EXPECT_EQ(fifteen.paletteSamples.back(), 217);
}

TEST(AnimatedGIF, AStillSceneStoresOneFrameAndEmptyUpdates)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 2;
    test::makeTestMovie(dir / "m.mp4", o);
    const Painter still = [](int x, int y, int) {
        return screenPicture(x, y);
    };
    AnimatedGIF::write(wholeMovie(dir / "m.mp4"),
                       painting(160, 120, still),
                       GIFPreviewDuration::Five,
                       dir / "still.gif");
    const auto images = playGif(dir / "still.gif");
    ASSERT_EQ(images.size(), 30U);
    EXPECT_EQ(images[0].width, 160);
    EXPECT_EQ(images[0].height, 120);
    for (std::size_t n = 1; n < images.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_LE(images[n].width * images[n].height, 1);
        EXPECT_FALSE(images[n].ownPalette);
    }
}

TEST(AnimatedGIF, AFadingRippleLeavesNoStaleColour)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 2;
    test::makeTestMovie(dir / "m.mp4", o);
    // A click ripple fading from a light ring into the page over the first 20 frames.
    const Painter ripple = [](int x, int y, int frame) {
        const std::array<int, 3> page =
            y < 16 ? std::array<int, 3>{40, 44, 52} : std::array<int, 3>{235, 238, 242};
        const double r = std::hypot(x - 80, y - 60);
        const double strength = std::max(0.0, 1.0 - frame / 20.0);
        if (r < 10 || r > 30 || strength <= 0) {
            return page;
        }
        std::array<int, 3> c{};
        for (std::size_t k = 0; k < 3; ++k) {
            c[k] = static_cast<int>(std::lround(page[k] + strength * 0.5 * (120 - page[k])));
        }
        return c;
    };
    AnimatedGIF::write(wholeMovie(dir / "m.mp4"),
                       painting(160, 120, ripple),
                       GIFPreviewDuration::Five,
                       dir / "ripple.gif");
    const auto images = playGif(dir / "ripple.gif");
    ASSERT_EQ(images.size(), 30U);
    for (std::size_t n = 0; n < images.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_LE(largestDifference(images[n].shown, 160, ripple, static_cast<int>(n)), 2);
    }
}

TEST(AnimatedGIF, AFrameOutsideTheSharedPaletteGetsItsOwn)
{
    test::TempDir dir;
    test::TestMovieOptions o;
    o.seconds = 4;
    test::makeTestMovie(dir / "m.mp4", o);
    const GifTiming timing = GifTiming::forSpan(4 * kTicksPerSecond);
    int odd = 1;
    while (std::find(timing.paletteSamples.begin(), timing.paletteSamples.end(), odd)
           != timing.paletteSamples.end()) {
        ++odd;
    }
    // Grey pages, and one frame the sample never sees: saturated hues.
    const Painter scene = [odd](int x, int y, int frame) -> std::array<int, 3> {
        if (frame != odd) {
            const int grey = 60 + (x + y) / 4;
            return {grey, grey, grey};
        }
        const double hue = x / 160.0 * 6.0;
        const int rise = static_cast<int>(255 * (hue - std::floor(hue)));
        switch (static_cast<int>(hue) % 6) {
        case 0:
            return {255, rise, y};
        case 1:
            return {255 - rise, 255, y};
        case 2:
            return {y, 255, rise};
        case 3:
            return {y, 255 - rise, 255};
        case 4:
            return {rise, y, 255};
        default:
            return {255, y, 255 - rise};
        }
    };
    AnimatedGIF::write(wholeMovie(dir / "m.mp4"),
                       painting(160, 120, scene),
                       GIFPreviewDuration::Five,
                       dir / "odd.gif");
    const auto images = playGif(dir / "odd.gif");
    ASSERT_EQ(images.size(), 60U);
    for (std::size_t n = 0; n < images.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(images[n].ownPalette, static_cast<int>(n) == odd);
    }
    // The frame is shown in its own colours, and the next one back in the shared ones.
    EXPECT_LE(largestDifference(images[static_cast<std::size_t>(odd)].shown, 160, scene, odd), 48);
    EXPECT_LE(
        largestDifference(images[static_cast<std::size_t>(odd) + 1].shown, 160, scene, odd + 1),
        8);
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
