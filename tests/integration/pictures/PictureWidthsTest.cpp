#include <KestioLibraries/RecordingFrame.h>
#include <KestioMedia/ExactFrameReader.h>
#include <KestioMedia/FrameScaler.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MovieSource.h>
#include <KestioRendering/MovieAssembly.h>
#include <KestioRendering/RenderedMovie.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestio {
namespace {

constexpr int kHeight = 10;
constexpr double kSeconds = 0.2;

// Every remainder of the row length modulo 32 pixels, and the widths seen to crash (a
// 1600-px window less its invisible borders, and others).
std::vector<int> widths()
{
    std::vector<int> all = {1592, 1224, 886};
    for (int r = 0; r < 32; ++r) {
        all.push_back(1600 + r);
    }
    return all;
}

class PictureWidths : public testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { s_dir = new test::TempDir; }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // A movie of the test's width; odd widths need chroma at full width.
    std::filesystem::path movie() const
    {
        const int width = GetParam();
        const auto path = *s_dir / ("w" + std::to_string(width) + ".mp4");
        if (!std::filesystem::exists(path)) {
            test::TestMovieOptions o;
            o.width = width;
            o.height = kHeight;
            o.seconds = kSeconds;
            o.pixelFormat = width % 2 == 0 ? "yuv420p" : "yuv444p";
            test::makeTestMovie(path, o);
        }
        return path;
    }

    static test::TempDir *s_dir;
};

test::TempDir *PictureWidths::s_dir = nullptr;

std::string rgbOfFirstFrame(const std::filesystem::path &movie)
{
    const test::ProgramResult reference = test::runProgram({"ffmpeg",
                                                            "-v",
                                                            "error",
                                                            "-i",
                                                            movie.string(),
                                                            "-frames:v",
                                                            "1",
                                                            "-f",
                                                            "rawvideo",
                                                            "-pix_fmt",
                                                            "rgb24",
                                                            "-"});
    EXPECT_EQ(reference.exitCode, 0) << reference.errorTail;
    return reference.output;
}

TEST_P(PictureWidths, StillsAreFfmpegsOwnDecodeWithTightRows)
{
    const int width = GetParam();
    const std::string reference = rgbOfFirstFrame(movie());
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(width) * kHeight * 3);
    ExactFrameReader reader(movie());
    for (int round = 0; round < 3; ++round) {
        for (const ExactFrameMode mode : {ExactFrameMode::Rgb, ExactFrameMode::Grey}) {
            const ExactFrame frame = reader.frameAt(0, mode);
            const int pixelBytes = mode == ExactFrameMode::Rgb ? 3 : 1;
            ASSERT_EQ(frame.stride, width * pixelBytes);
            ASSERT_EQ(frame.bytes.size(), static_cast<std::size_t>(frame.stride) * kHeight);
            if (mode == ExactFrameMode::Rgb) {
                EXPECT_TRUE(std::memcmp(frame.bytes.data(), reference.data(), reference.size())
                            == 0);
            }
        }
    }
    // The project's frame command: the still as a QImage.
    for (int round = 0; round < 3; ++round) {
        const RecordingFrame still = RecordingFrame::readNow(movie(), kSeconds / 2);
        EXPECT_EQ(still.image.width(), width);
        EXPECT_EQ(still.image.height(), kHeight);
    }
}

TEST_P(PictureWidths, PreviewFramesKeepTheirSize)
{
    const int width = GetParam();
    const MovieSource source = MovieSource::open(movie());
    for (const PixelLayout layout : {PixelLayout::Bgra, PixelLayout::Rgba}) {
        FrameSource frames(source, source.videoTracks[0], layout);
        for (int k = 0; k < 6; ++k) {
            const VideoFrame &frame = frames.frameAt(k * kTicksPerSecond / 30);
            ASSERT_EQ(frame.width, width);
            ASSERT_EQ(frame.height, kHeight);
            EXPECT_EQ(test::readFrameCode(frame.bytes.data(), width, kHeight, frame.stride), k);
            // The library's thumbnails scale decoded frames down by a third.
            const VideoFrame scaled = scaleFrame(frame, width * 2 / 3, kHeight);
            EXPECT_EQ(scaled.width, width * 2 / 3);
        }
    }
}

TEST_P(PictureWidths, ExportsKeepTheirSize)
{
    const int width = GetParam();
    const MovieAssembly a =
        MovieAssembly::assemble(movie(), {{0, kSeconds, 0, kSeconds, 1}}, 1, {}, {});
    RenderedMovie rendered;
    rendered.videoWidth = a.asset.video.displayWidth();
    rendered.videoHeight = a.asset.video.displayHeight();
    rendered.sourceURL = movie();
    rendered.asset = a.asset;
    rendered.audioPlan = a.audioPlan;
    rendered.effects = {rendered.videoWidth,
                        rendered.videoHeight,
                        PixelLayout::Rgba,
                        [](const VideoFrame &frame, Ticks) { return frame; },
                        {},
                        {}};
    test::TempDir out;
    for (int round = 0; round < 2; ++round) {
        for (const std::string name : {"a.mp4", "a.gif"}) {
            SCOPED_TRACE(name);
            rendered.exportMovie(out / name, ExportClarity::Original, GIFPreviewDuration::Five);
            const auto streams = test::probe(out / name, "stream", "width,height");
            ASSERT_EQ(streams.size(), 1U);
            EXPECT_EQ(streams[0].at("width"),
                      std::to_string(width + (name == "a.mp4" ? width % 2 : 0)));
            std::filesystem::remove(out / name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths,
                         PictureWidths,
                         testing::ValuesIn(widths()),
                         [](const testing::TestParamInfo<int> &param) {
                             return std::to_string(param.param) + "px";
                         });

} // namespace
} // namespace kestio
