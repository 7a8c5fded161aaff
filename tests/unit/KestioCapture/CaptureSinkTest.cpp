#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/SerialQueue.h>
#include <KestioCapture/CaptureSink.h>
#include <KestioCapture/x11/WindowModel.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MovieSource.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/TmpfsMount.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

namespace kestio {
namespace {

constexpr int W = 320;
constexpr int H = 240;

QImage picture(QColor colour)
{
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

std::vector<std::int64_t> packetTimes(const std::filesystem::path &movie)
{
    return test::videoPacketTimes(movie);
}

// What every source movie must be.
void expectSourceMovie(const std::filesystem::path &movie)
{
    const auto streams = test::probe(movie,
                                     "stream",
                                     "codec_name,width,height,has_b_frames,time_base,color_space,"
                                     "color_primaries,color_transfer,pix_fmt");
    ASSERT_EQ(streams.size(), 1u);
    const auto &s = streams[0];
    EXPECT_EQ(s.at("codec_name"), "h264");
    EXPECT_EQ(s.at("has_b_frames"), "0");
    EXPECT_EQ(s.at("time_base"), "1/60000");
    EXPECT_EQ(s.at("color_space"), "bt709");
    EXPECT_EQ(s.at("color_primaries"), "bt709");
    EXPECT_EQ(s.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(std::stoi(s.at("width")) % 2, 0);
    EXPECT_EQ(std::stoi(s.at("height")) % 2, 0);
}

double movieDuration(const std::filesystem::path &movie)
{
    return std::stod(test::probe(movie, "format", "duration").at(0).at("duration"));
}

class CaptureSinkTest : public ::testing::Test
{
protected:
    std::shared_ptr<CaptureSink> make()
    {
        auto present = exists;
        return CaptureSink::create(
            url,
            W,
            H,
            nullptr,
            [present]() -> std::optional<CaptureWindowState> {
                CaptureWindowState s;
                s.sourceExists = present->load();
                return s;
            },
            [this] { ++ended; });
    }
    // A frame of `stream` with an exact display time, handed over on the sink's queue.
    void feed(CaptureSink &sink, const CaptureStream *stream, double time, QColor colour = Qt::red)
    {
        CapturedFrame f{picture(colour), time, std::nullopt};
        sink.queue().run([&] { sink.streamFrame(stream, f); });
    }

    test::TempDir dir;
    std::filesystem::path url = dir / "source.mp4";
    std::shared_ptr<std::atomic<bool>> exists = std::make_shared<std::atomic<bool>>(true);
    int ended = 0;
    // Never started: they stand for the primary and secondary streams' identities.
    CaptureStream primary{ContentFilter{}, StreamConfiguration{}};
    CaptureStream secondary{ContentFilter{}, StreamConfiguration{}};
};

TEST_F(CaptureSinkTest, EqualOrBackwardTimesAreWrittenOneUnitApart)
{
    auto sink = make();
    sink->setPrimaryStream(&primary);
    const double t0 = x11::uptimeSeconds();
    feed(*sink, &primary, t0);
    test::wait(sink->waitForFirstFrame());
    // Let the encoder take each one: a full hand-off drops frames, by design.
    for (double t : {t0, t0 - 1.0}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        feed(*sink, &primary, t);
    }
    sink->seal();
    const DemoTake take = test::wait(sink->finish(t0 + 1.0 / 60));
    expectSourceMovie(url);
    EXPECT_EQ(packetTimes(url), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_FALSE(take.wasInterrupted);
    EXPECT_EQ(ended, 0);
}

// Frames arriving faster than they convert wait for the converter instead of being lost,
// up to three at a time.
TEST_F(CaptureSinkTest, ABurstOfThreeFramesIsWrittenWhole)
{
    auto sink = make();
    sink->setPrimaryStream(&primary);
    const double t0 = x11::uptimeSeconds();
    feed(*sink, &primary, t0);
    test::wait(sink->waitForFirstFrame());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int k = 1; k <= 3; ++k) {
        feed(*sink, &primary, t0 + k / 30.0, k % 2 ? Qt::blue : Qt::green);
    }
    sink->seal();
    test::wait(sink->finish(t0 + 4 / 30.0));
    EXPECT_EQ(packetTimes(url), (std::vector<std::int64_t>{0, 2000, 4000, 6000}));
}

struct TailCase
{
    const char *name;
    std::vector<double> frames; // after the origin
    double stopAfter;
    std::vector<std::int64_t> pts;
    double duration;
};

class CaptureSinkTails : public CaptureSinkTest, public ::testing::WithParamInterface<TailCase>
{};

TEST_P(CaptureSinkTails, EndsAtTheStopOrOneFrameAfterTheLast)
{
    const TailCase &c = GetParam();
    auto sink = make();
    sink->setPrimaryStream(&primary);
    const double t0 = x11::uptimeSeconds();
    for (double t : c.frames) {
        feed(*sink, &primary, t0 + t);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sink->seal();
    const DemoTake take = test::wait(sink->finish(t0 + c.stopAfter));
    expectSourceMovie(url);
    EXPECT_EQ(packetTimes(url), c.pts);
    EXPECT_NEAR(take.duration, c.duration, 1e-3);
    EXPECT_NEAR(movieDuration(url), c.duration, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    CaptureSinkTails,
    ::testing::Values(
        // One frame, stopped 5 s later: the frame again at end − 1/30.
        TailCase{"five_seconds", {0}, 5.0, {0, 298000}, 5.0},
        // Stopped 1/60 s after the last frame: ends 1/30 s after it, no re-append.
        TailCase{"short_tail", {0, 0.1}, 0.1 + 1.0 / 60, {0, 6000}, 0.1 + 1.0 / 30}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(CaptureSinkTest, SecondaryFramesBeforeThePrimaryWriteNothing)
{
    auto sink = make();
    sink->setPrimaryStream(&primary);
    const double t0 = x11::uptimeSeconds();
    feed(*sink, &secondary, t0, Qt::blue);
    feed(*sink, &secondary, t0 + 0.05, Qt::blue);
    EXPECT_FALSE(sink->origin().has_value());
    feed(*sink, &primary, t0 + 0.1);
    EXPECT_DOUBLE_EQ(*sink->origin(), t0 + 0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    feed(*sink, &secondary, t0 + 0.2, Qt::blue);
    sink->seal();
    test::wait(sink->finish(t0 + 0.2 + 1.0 / 60));
    EXPECT_EQ(packetTimes(url), (std::vector<std::int64_t>{0, 6000}));
}

TEST_F(CaptureSinkTest, ASourceLostAfterFramesEndsTheTakeInterruptedAtTheLoss)
{
    auto sink = make();
    sink->setPrimaryStream(&primary);
    const double t0 = x11::uptimeSeconds();
    feed(*sink, &primary, t0);
    sink->beginChecking();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    exists->store(false);
    const double lost = x11::uptimeSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    test::settle();
    EXPECT_EQ(ended, 1);
    sink->seal();
    const DemoTake take = test::wait(sink->finish(x11::uptimeSeconds() + 10));
    EXPECT_TRUE(take.wasInterrupted);
    EXPECT_GT(take.duration, lost - t0 - 0.05);
    EXPECT_LT(take.duration, lost - t0 + 0.3);
}

TEST_F(CaptureSinkTest, ASourceLostBeforeTheFirstFrameFailsTheWait)
{
    auto sink = make();
    sink->setPrimaryStream(&primary);
    exists->store(false);
    sink->beginChecking();
    try {
        test::wait(sink->waitForFirstFrame());
        FAIL() << "the wait succeeded";
    } catch (const CaptureFailure &f) {
        EXPECT_EQ(f.kind(), CaptureFailureCase::SourceUnavailable);
    }
    sink->cancel();
    EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(CaptureSinkTest, NoFrameWithinEightSecondsFailsWithEmpty)
{
    auto sink = make();
    const auto started = std::chrono::steady_clock::now();
    try {
        test::wait(sink->waitForFirstFrame());
        FAIL() << "the wait succeeded";
    } catch (const CaptureFailure &f) {
        EXPECT_EQ(f.kind(), CaptureFailureCase::Empty);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    // The end is posted from the capture queue: on a loaded machine it may come a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
        test::settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ended, 1);
}

TEST_F(CaptureSinkTest, AStopBeforeAnyFrameIsEmptyAndLeavesNoFile)
{
    auto sink = make();
    EXPECT_TRUE(std::filesystem::exists(url));
    sink->seal();
    try {
        test::wait(sink->finish(x11::uptimeSeconds()));
        FAIL() << "the finish succeeded";
    } catch (const CaptureFailure &f) {
        EXPECT_EQ(f.kind(), CaptureFailureCase::Empty);
    }
    EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(CaptureSinkTest, AFileThereBeforeIsNeverTouched)
{
    test::writeFile(url, "mine");
    try {
        make();
        FAIL() << "made a sink over a file";
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code(), std::errc::file_exists);
    }
    EXPECT_EQ(test::readFile(url), "mine");
}

TEST_F(CaptureSinkTest, AFilePutInThePlaceOfTheMovieSurvivesTheCancel)
{
    auto sink = make();
    const auto other = dir / "other";
    test::writeFile(other, "mine");
    std::filesystem::rename(other, url);
    sink->cancel();
    EXPECT_EQ(test::readFile(url), "mine");
}

// The source movie is fragmented: the media layer must still time and seek it exactly.
TEST_F(CaptureSinkTest, TheFragmentedMovieOpensAndSeeksExactly)
{
    auto sink = make();
    sink->setPrimaryStream(&primary);
    const double t0 = x11::uptimeSeconds();
    const std::vector<std::pair<double, QColor>> frames{{0, Qt::red},
                                                        {0.5, Qt::green},
                                                        {1.0, Qt::blue},
                                                        {1.5, Qt::white}};
    for (const auto &[t, colour] : frames) {
        feed(*sink, &primary, t0 + t, colour);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sink->seal();
    test::wait(sink->finish(t0 + 4.0));
    const MovieSource source = MovieSource::open(url);
    EXPECT_EQ(source.duration, ticksFromSeconds(4.0));
    ASSERT_EQ(source.videoTracks.size(), 1u);
    FrameSource reader(source, source.videoTracks[0], PixelLayout::Bgra);
    struct Expect
    {
        double at;
        QRgb colour;
    };
    // In order, as playing does (the reader seeks once, then decodes on).
    const std::vector<Expect> expected{{0.0, qRgb(255, 0, 0)},
                                       {0.49, qRgb(255, 0, 0)},
                                       {0.5, qRgb(0, 255, 0)},
                                       {1.2, qRgb(0, 0, 255)},
                                       {1.5, qRgb(255, 255, 255)},
                                       {3.99, qRgb(255, 255, 255)}};
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.at);
        // A fresh reader seeks straight to the time; the first one reads on in order.
        FrameSource fresh(source, source.videoTracks[0], PixelLayout::Bgra);
        const VideoFrame &seeked = fresh.frameAt(ticksFromSeconds(e.at));
        const std::uint8_t *s = seeked.row(seeked.height / 2) + 4 * (seeked.width / 2);
        EXPECT_NEAR(s[2], qRed(e.colour), 8);
        EXPECT_NEAR(s[1], qGreen(e.colour), 8);
        EXPECT_NEAR(s[0], qBlue(e.colour), 8);
        const VideoFrame &f = reader.frameAt(ticksFromSeconds(e.at));
        const std::uint8_t *p = f.row(f.height / 2) + 4 * (f.width / 2);
        EXPECT_NEAR(p[2], qRed(e.colour), 8);
        EXPECT_NEAR(p[1], qGreen(e.colour), 8);
        EXPECT_NEAR(p[0], qBlue(e.colour), 8);
    }
}

TEST_F(CaptureSinkTest, AFullDiskEndsTheTakeInterruptedWithWhatWasWrittenPlayable)
{
    test::TmpfsMount small(dir / "small", "size=1200k");
    if (!small.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    url = dir / "small" / "source.mp4";
    auto sink = make();
    sink->setPrimaryStream(&primary);
    std::mt19937 random(7);
    const double t0 = x11::uptimeSeconds();
    // Noise keeps the encoder at its full rate, so the disk fills within a few seconds.
    for (int i = 0; i < 300 && ended == 0; ++i) {
        QImage noise(W, H, QImage::Format_RGB32);
        for (int y = 0; y < H; ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(noise.scanLine(y));
            for (int x = 0; x < W; ++x) {
                row[x] = 0xff000000u | (random() & 0xffffffu);
            }
        }
        CapturedFrame f{noise, t0 + i / 30.0, std::nullopt};
        sink->queue().run([&] { sink->streamFrame(&primary, f); });
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        test::settle();
    }
    ASSERT_EQ(ended, 1) << "the sink did not end by itself";
    sink->seal();
    const DemoTake take = test::wait(sink->finish(x11::uptimeSeconds()));
    EXPECT_TRUE(take.wasInterrupted);
    EXPECT_GT(take.duration, 0.5);
    ASSERT_TRUE(std::filesystem::exists(url));
    const auto frames = test::probeFrameCount(url);
    EXPECT_GT(frames, 15);
    const auto decoded =
        test::runProgram({"ffmpeg", "-v", "error", "-i", url.string(), "-f", "null", "-"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.errorTail;
}

} // namespace
} // namespace kestio
