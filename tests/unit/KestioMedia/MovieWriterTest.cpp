#include "MovieFixtures.h"

#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MediaError.h>
#include <KestioMedia/MovieWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kestio {
namespace {

VideoFrame grey(int width, int height, std::uint8_t level)
{
    VideoFrame frame = VideoFrame::allocate(width, height, PixelLayout::Bgra);
    for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
        frame.bytes[i] = level;
        frame.bytes[i + 1] = level;
        frame.bytes[i + 2] = level;
        frame.bytes[i + 3] = 255;
    }
    return frame;
}

struct WriterCase
{
    int width;
    int height;
    bool audio;
    int encodedWidth;
    int encodedHeight;
};

TEST(MovieWriter, WritesTaggedConstantRateH264WithFastStart)
{
    const std::vector<WriterCase> cases = {
        {160, 90, true, 160, 90},
        {161, 121, false, 162, 122}, // odd sizes are padded
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        test::TempDir dir;
        const auto path = dir / "out.mp4";
        {
            std::optional<AudioEncoding> audio;
            if (c.audio) {
                audio = AudioEncoding{};
            }
            MovieWriter writer(path, VideoEncoding{c.width, c.height}, audio);
            EXPECT_EQ(writer.encodedWidth(), c.encodedWidth);
            std::vector<float> tone(1600 * 2);
            for (int k = 0; k < 45; ++k) {
                writer.writeVideo(grey(c.width, c.height, static_cast<std::uint8_t>(k * 5)));
                for (std::size_t i = 0; i < tone.size(); ++i) {
                    tone[i] =
                        0.25f
                        * std::sin(static_cast<float>(k * 1600 + static_cast<int>(i / 2)) * 0.05f);
                }
                writer.writeAudio(tone);
            }
            writer.finish();
        }
        const auto streams =
            test::probe(path,
                        "stream",
                        "codec_type,codec_name,codec_tag_string,profile,pix_fmt,width,height,"
                        "r_frame_rate,avg_frame_rate,color_range,color_space,color_transfer,"
                        "color_primaries,sample_rate,channels");
        ASSERT_EQ(streams.size(), c.audio ? 2U : 1U);
        const auto &v = streams[0];
        EXPECT_EQ(v.at("codec_tag_string"), "avc1");
        EXPECT_EQ(v.at("profile"), "High");
        EXPECT_EQ(v.at("pix_fmt"), "yuv420p");
        EXPECT_EQ(v.at("width"), std::to_string(c.encodedWidth));
        EXPECT_EQ(v.at("height"), std::to_string(c.encodedHeight));
        EXPECT_EQ(v.at("r_frame_rate"), "30/1");
        EXPECT_EQ(v.at("avg_frame_rate"), "30/1");
        EXPECT_EQ(v.at("color_range"), "tv");
        EXPECT_EQ(v.at("color_space"), "bt709");
        EXPECT_EQ(v.at("color_transfer"), "bt709");
        EXPECT_EQ(v.at("color_primaries"), "bt709");
        if (c.audio) {
            EXPECT_EQ(streams[1].at("codec_name"), "aac");
            EXPECT_EQ(streams[1].at("sample_rate"), "48000");
            EXPECT_EQ(streams[1].at("channels"), "2");
        }
        EXPECT_EQ(test::probeFrameCount(path), 45);
        EXPECT_TRUE(test::moovBeforeMdat(path));
        const auto format = test::probe(path, "format", "duration:format_tags=encoder");
        ASSERT_EQ(format.size(), 1U);
        EXPECT_EQ(format[0].count("TAG:encoder"), 0U);
        EXPECT_NEAR(std::stod(format[0].at("duration")), 1.5, 0.03);
    }
}

TEST(MovieWriter, ConvertsWithBt709LimitedRange)
{
    test::TempDir dir;
    const auto path = dir / "grey.mp4";
    {
        MovieWriter writer(path, VideoEncoding{64, 64}, std::nullopt);
        for (int k = 0; k < 3; ++k) {
            VideoFrame frame = VideoFrame::allocate(64, 64, PixelLayout::Bgra);
            for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
                frame.bytes[i] = 0;       // blue
                frame.bytes[i + 1] = 0;   // green
                frame.bytes[i + 2] = 255; // red
                frame.bytes[i + 3] = 255;
            }
            writer.writeVideo(frame);
        }
        writer.finish();
    }
    // Pure red in BT.709 limited range is Y 63, in BT.601 it would be 81.
    const auto yuv = test::mustRun({"ffmpeg",
                                    "-v",
                                    "error",
                                    "-i",
                                    path.string(),
                                    "-frames:v",
                                    "1",
                                    "-f",
                                    "rawvideo",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-"});
    ASSERT_GE(yuv.output.size(), 64U * 64U);
    EXPECT_NEAR(static_cast<unsigned char>(yuv.output[64 * 32 + 32]), 63, 3);
}

TEST(MovieWriter, RefusesFramesOfAnotherSizeAndUnwritablePaths)
{
    test::TempDir dir;
    MovieWriter writer(dir / "a.mp4", VideoEncoding{64, 64}, std::nullopt);
    EXPECT_THROW(writer.writeVideo(grey(32, 32, 0)), MediaError);
    EXPECT_THROW(MovieWriter(dir / "missing" / "a.mp4", VideoEncoding{64, 64}, std::nullopt),
                 MediaError);
}

// Copied frames, and shared pictures the encoder reads in place and must let go of.
TEST(MovieWriter, RoundTripsFramesThroughTheDecoder)
{
    test::TempDir dir;
    const auto source = MovieSource::open(test::MovieFixtures::plain());
    struct Case
    {
        const char *name;
        bool shared;
        bool frameThreads; // as a 4K capture: its threads hold frames back until finish
    };
    for (const Case &c : {Case{"copy", false, false},
                          Case{"shared", true, false},
                          Case{"frame-threads", true, true}}) {
        SCOPED_TRACE(c.name);
        const bool shared = c.shared;
        FrameSource in(source, source.videoTracks[0], PixelLayout::Bgra);
        const auto path = dir / (std::string(c.name) + ".mp4");
        std::vector<std::weak_ptr<const YuvPicture>> given;
        VideoEncoding encoding{160, 120};
        if (c.frameThreads) {
            encoding.preset = "ultrafast";
            encoding.tune = "zerolatency";
            encoding.noBFrames = true;
            encoding.threads = 4;
            encoding.frameThreads = true;
        }
        {
            MovieWriter writer(path, encoding, std::nullopt);
            for (int k = 0; k < 30; ++k) {
                const VideoFrame &frame = in.frameAt(outputFrameTime(k));
                if (!shared) {
                    writer.writeVideo(frame);
                    continue;
                }
                auto picture = std::make_shared<const YuvPicture>(YuvPicture::convert(frame));
                given.push_back(picture);
                writer.writeVideo(std::move(picture));
            }
            writer.finish();
        }
        for (const auto &picture : given) {
            EXPECT_TRUE(picture.expired());
        }
        const auto copy = MovieSource::open(path);
        FrameSource out(copy, copy.videoTracks[0], PixelLayout::Bgra);
        for (int k = 0; k < 30; ++k) {
            SCOPED_TRACE(k);
            const VideoFrame &f = out.frameAt(copy.videoTracks[0].range.start + outputFrameTime(k));
            EXPECT_EQ(test::readFrameCode(f.bytes.data(), f.width, f.height, f.stride), k);
        }
    }
}

// A writer that stops without finishing (the process died) leaves on disk every frame
// whose fragment closed: fragments close once they hold a second, key frame or not, and
// their times stay exact.
TEST(MovieWriter, UnfinishedFragmentsReachTheDiskEverySecondWithExactTimes)
{
    test::TempDir dir;
    const auto path = dir / "cut.mp4";
    VideoEncoding encoding{160, 120};
    encoding.timeScale = 60000;
    encoding.fragmented = true;
    encoding.keyFrameInterval = 600; // far apart: only the second cuts fragments
    encoding.noBFrames = true;
    encoding.tune = "zerolatency";
    encoding.maxFragmentUnits = 60000;
    // Irregular times over 2.5 s: a burst, a quiet second and a half, another burst.
    std::vector<std::int64_t> times;
    for (int k = 0; k < 20; ++k) {
        times.push_back(k * 1997);
    }
    times.push_back(130000);
    for (int k = 0; k < 10; ++k) {
        times.push_back(140000 + k * 1001);
    }
    auto writer = std::make_unique<MovieWriter>(path, encoding, std::nullopt);
    for (std::size_t k = 0; k < times.size(); ++k) {
        writer->writeVideo(YuvPicture::convert(grey(160, 120, static_cast<std::uint8_t>(k * 8))),
                           times[k]);
    }
    // Read while the writer still holds its last fragment, as after a crash.
    const std::vector<std::int64_t> read = test::videoPacketTimes(path);
    // Written up to the frame at 130000: the one before it ended past a second.
    ASSERT_GE(read.size(), 20u);
    for (std::size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k], times[k]) << k;
    }
    writer->finish(times.back() + 1000);
}

// Every pixel its own colour, so a misplaced row, column or band shows.
VideoFrame ramp(int width, int height, PixelLayout layout = PixelLayout::Bgra)
{
    VideoFrame frame = VideoFrame::allocate(width, height, layout);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = frame.row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 11 + x * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 5);
            p[3] = 255;
        }
    }
    return frame;
}

TEST(YuvPicture, PadsOddSidesWithTheLastColumnAndRowInBandsAndReusedPlanes)
{
    // Wide rows go through the vector loop and its tail; 301 columns reach every byte value.
    for (const auto &[w, h, layout] : {std::tuple{7, 5, PixelLayout::Bgra},
                                       std::tuple{8, 6, PixelLayout::Bgra},
                                       std::tuple{9, 4, PixelLayout::Bgra},
                                       std::tuple{6, 7, PixelLayout::Bgra},
                                       std::tuple{37, 5, PixelLayout::Bgra},
                                       std::tuple{64, 4, PixelLayout::Bgra},
                                       std::tuple{301, 9, PixelLayout::Bgra},
                                       std::tuple{37, 5, PixelLayout::Rgba},
                                       std::tuple{301, 9, PixelLayout::Rgba}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h)
                     + (layout == PixelLayout::Rgba ? " RGBA" : " BGRA"));
        const VideoFrame frame = ramp(w, h, layout);
        const int red = layout == PixelLayout::Rgba ? 0 : 2;
        const int blue = 2 - red;
        const YuvPicture whole = YuvPicture::convert(frame);
        ASSERT_EQ(whole.codedWidth, w + (w & 1));
        ASSERT_EQ(whole.codedHeight, h + (h & 1));
        const int cw = whole.codedWidth;
        const int ch = whole.codedHeight;
        // The padding repeats the picture's edge: the same as converting the padded frame.
        VideoFrame padded = VideoFrame::allocate(cw, ch, layout);
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                std::memcpy(padded.row(y) + 4 * x,
                            frame.row(std::min(y, h - 1)) + 4 * std::min(x, w - 1),
                            4);
            }
        }
        const YuvPicture reference = YuvPicture::convert(padded);
        // BT.709 limited range in 16- and 18-bit fixed point, rounded: Y of each pixel,
        // Cb and Cr of each 2 × 2 block's sums.
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                const std::uint8_t *p = padded.row(y) + 4 * x;
                const int luma =
                    (11966 * p[red] + 40254 * p[1] + 4064 * p[blue] + (16 << 16) + (1 << 15)) >> 16;
                ASSERT_EQ(whole.luma[static_cast<std::size_t>(y * cw + x)], luma) << x << "," << y;
            }
        }
        for (int y = 0; y < ch; y += 2) {
            for (int x = 0; x < cw; x += 2) {
                int sum[3] = {};
                for (int k = 0; k < 4; ++k) {
                    const std::uint8_t *p = padded.row(y + k / 2) + 4 * (x + k % 2);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c];
                    }
                }
                const int cb = (-6596 * sum[red] - 22189 * sum[1] + 28784 * sum[blue] + (128 << 18)
                                + (1 << 17))
                               >> 18;
                const int cr =
                    (28784 * sum[red] - 26145 * sum[1] - 2639 * sum[blue] + (128 << 18) + (1 << 17))
                    >> 18;
                const auto at = static_cast<std::size_t>((y / 2) * (cw / 2) + x / 2);
                ASSERT_EQ(whole.chromaB[at], cb) << x << "," << y;
                ASSERT_EQ(whole.chromaR[at], cr) << x << "," << y;
            }
        }
        EXPECT_EQ(whole.luma, reference.luma);
        EXPECT_EQ(whole.chromaB, reference.chromaB);
        EXPECT_EQ(whole.chromaR, reference.chromaR);
        // Two bands into planes that held a larger picture give the same bytes.
        YuvPicture banded = YuvPicture::convert(ramp(32, 32));
        banded.prepare(w, h);
        banded.convertRows(frame.bytes.data(), frame.stride, frame.layout, 0, 2);
        banded.convertRows(frame.bytes.data(), frame.stride, frame.layout, 2, ch - 2);
        EXPECT_EQ(banded.luma, whole.luma);
        EXPECT_EQ(banded.chromaB, whole.chromaB);
        EXPECT_EQ(banded.chromaR, whole.chromaR);
    }
    YuvPicture picture;
    picture.prepare(4, 4);
    const VideoFrame small = ramp(4, 4);
    EXPECT_THROW(picture.convertRows(small.bytes.data(), small.stride, small.layout, 1, 2),
                 MediaError);
    EXPECT_THROW(picture.convertRows(small.bytes.data(), small.stride, small.layout, 4, 2),
                 MediaError);
}

} // namespace
} // namespace kestio
