#include <KestioApplication/CaptureFailure.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioCapture/WindowRecorder.h>
#include <KestioCapture/x11/WindowModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/XServer.h>

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace kestio {
namespace {

using test::XServer;

void pause(double seconds)
{
    const auto until = std::chrono::steady_clock::now()
                       + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Every source movie: one H.264 stream, no B-frames, key frames at most 60 apart, time
// base 1/60000, BT.709, an even size.
void expectSourceMovie(const std::filesystem::path &movie)
{
    const auto streams =
        test::probe(movie, "stream", "codec_name,width,height,has_b_frames,time_base,color_space");
    ASSERT_EQ(streams.size(), 1u);
    const auto &s = streams[0];
    EXPECT_EQ(s.at("codec_name"), "h264");
    EXPECT_EQ(s.at("has_b_frames"), "0");
    EXPECT_EQ(s.at("time_base"), "1/60000");
    EXPECT_EQ(s.at("color_space"), "bt709");
    EXPECT_EQ(std::stoi(s.at("width")) % 2, 0);
    EXPECT_EQ(std::stoi(s.at("height")) % 2, 0);
    const auto out = test::mustRun({"ffprobe",
                                    "-v",
                                    "error",
                                    "-select_streams",
                                    "v:0",
                                    "-show_entries",
                                    "packet=flags",
                                    "-of",
                                    "csv=p=0",
                                    movie.string()});
    int gap = 0;
    int widest = 0;
    std::istringstream lines(out.output);
    for (std::string line; std::getline(lines, line);) {
        gap = line.starts_with("K") ? 1 : gap + 1;
        widest = std::max(widest, gap);
    }
    EXPECT_LE(widest, 60);
}

QImage frameAt(const std::filesystem::path &movie, double seconds, const std::filesystem::path &png)
{
    test::mustRun({"ffmpeg",
                   "-v",
                   "error",
                   "-y",
                   "-ss",
                   std::to_string(seconds),
                   "-i",
                   movie.string(),
                   "-frames:v",
                   "1",
                   png.string()});
    return QImage(QString::fromStdString(png.string()));
}

bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

XServer::WindowSpec windowSpec(int x, int y, int width, int height, std::string title)
{
    XServer::WindowSpec spec;
    spec.x = x;
    spec.y = y;
    spec.width = width;
    spec.height = height;
    spec.title = std::move(title);
    return spec;
}

class WindowRecorderTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        XServer::Options options{1280, 720, true, GetParam()};
        if (!XServer::available(options)) {
            GTEST_SKIP() << "Xvfb, openbox or xcompmgr missing";
        }
        server.emplace(options);
    }

    // A red xterm printing without pause, so it changes in every frame.
    XServer::Window busyTerminal(int x, int y)
    {
        const pid_t pid = server->spawn({"xterm",
                                         "-bg",
                                         "#ff0000",
                                         "-fg",
                                         "#ffffff",
                                         "-geometry",
                                         "50x15+" + std::to_string(x) + "+" + std::to_string(y),
                                         "-e",
                                         "sh",
                                         "-c",
                                         "while :; do date +%N; done"});
        std::string ids;
        for (int i = 0; i < 100 && ids.empty(); ++i) {
            ids = server->run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
            if (ids.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        const auto id = static_cast<std::uint32_t>(std::stoul(ids));
        server->waitManaged(id);
        return {pid, id};
    }

    CaptureSelection windowSelection(const XServer::Window &w)
    {
        const SourceCatalog catalog = SourceCatalog::loadNow();
        RecordingSelection s;
        s.primary = RecordingPrimary::window(w.id);
        s.displayID = ScreenCaptureSources::recordingCatalog(catalog).displays.at(0).displayID;
        return ScreenCaptureSources::resolve(catalog, s);
    }

    CaptureSelection displaySelection()
    {
        const SourceCatalog catalog = SourceCatalog::loadNow();
        RecordingSelection s;
        const auto display =
            ScreenCaptureSources::recordingCatalog(catalog).displays.at(0).displayID;
        s.primary = RecordingPrimary::display(display);
        s.displayID = display;
        return ScreenCaptureSources::resolve(catalog, s);
    }

    std::optional<XServer> server;
    test::TempDir dir;
};

TEST_P(WindowRecorderTest, RecordsACoveredWindowWithItsOwnPixelsInRealTime)
{
    const auto terminal = busyTerminal(100, 100);
    const auto covering = server->openWindow(windowSpec(150, 150, 200, 120, "Cover"));
    server->raise(covering.id);
    const CaptureSelection selection = windowSelection(terminal);
    ASSERT_TRUE(selection.independentWindow);

    const auto url = dir / "source.mp4";
    WindowRecorder recorder;
    int ended = 0;
    const double before = x11::uptimeSeconds();
    test::wait(recorder.start(selection, url, [&] { ++ended; }));
    const auto origin = recorder.sourceSeconds(x11::uptimeSeconds());
    ASSERT_TRUE(origin);
    EXPECT_FALSE(recorder.sourceSeconds(before - 1));
    EXPECT_THROW(test::wait(recorder.start(selection, dir / "second.mp4", {})), CaptureFailure);
    pause(3.0);
    const DemoTake take = test::wait(recorder.stop());
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(take.wasInterrupted);
    expectSourceMovie(url);
    EXPECT_NEAR(take.duration, 3.0, 0.25);
    const auto frames = test::probeFrameCount(url);
    EXPECT_GE(frames, static_cast<std::int64_t>(take.duration * 30 * 0.85));
    EXPECT_LE(frames, static_cast<std::int64_t>(take.duration * 30) + 2);
    const auto start = test::probe(url, "stream", "start_time").at(0).at("start_time");
    EXPECT_DOUBLE_EQ(std::stod(start), 0.0);
    EXPECT_TRUE(recorder.sourceSeconds(x11::uptimeSeconds())) << "the origin stays after a stop";

    const QImage still =
        frameAt(url, 1.5, dir / (GetParam() ? "covered-composited.png" : "covered.png"));
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(still.width(), selection.width);
    // The covered middle shows the terminal's red, not the covering window's blue.
    const QRgb middle = still.pixel(still.width() * 3 / 4, still.height() / 2);
    EXPECT_TRUE(near(middle, qRgb(255, 0, 0)) || qRed(middle) > 150) << std::hex << middle;
    EXPECT_FALSE(near(middle, qRgb(0x33, 0x66, 0xaa)));
}

TEST_P(WindowRecorderTest, ASourceWindowClosedMidRecordingEndsItCleanly)
{
    const auto terminal = busyTerminal(200, 100);
    const CaptureSelection selection = windowSelection(terminal);
    const auto url = dir / "source.mp4";
    WindowRecorder recorder;
    int ended = 0;
    test::wait(recorder.start(selection, url, [&] { ++ended; }));
    pause(1.5);
    server->stop(terminal.pid);
    const double closed = *recorder.sourceSeconds(x11::uptimeSeconds());
    pause(1.5);
    EXPECT_EQ(ended, 1);
    const DemoTake take = test::wait(recorder.stop());
    EXPECT_TRUE(take.wasInterrupted);
    expectSourceMovie(url);
    EXPECT_NEAR(take.duration, closed, 0.4);
}

TEST_P(WindowRecorderTest, AStopDuringTheStartFailsBothAndLeavesNoFile)
{
    XServer::WindowSpec still;
    still.title = "Still";
    const auto w = server->openWindow(still);
    CaptureSelection selection = windowSelection(w);
    // A source that never draws: the start waits for a first frame that does not come.
    selection.primary.windows = {0xdeadbeef};
    const auto url = dir / "source.mp4";
    WindowRecorder recorder;
    std::optional<std::exception_ptr> startFailure;
    auto starting = [&]() -> QCoro::Task<void> {
        try {
            co_await recorder.start(selection, url, {});
            startFailure = nullptr;
        } catch (...) {
            startFailure = std::current_exception();
        }
    }();
    pause(0.5);
    EXPECT_THROW(test::wait(recorder.stop()), CaptureFailure);
    pause(0.2);
    ASSERT_TRUE(startFailure);
    EXPECT_TRUE(*startFailure);
    EXPECT_FALSE(std::filesystem::exists(url));
    EXPECT_THROW(test::wait(recorder.stop()), CaptureFailure) << "nothing runs any more";
}

TEST_P(WindowRecorderTest, PreviewHasTheConfiguredSizeAndFailsWhenTheWindowGoesBetweenReads)
{
    XServer::WindowSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.title = "Preview";
    const auto w = server->openWindow(spec);
    const CaptureSelection selection = windowSelection(w);
    const QImage image = test::wait(WindowRecorder::preview(selection));
    EXPECT_EQ(image.width(), selection.width);
    EXPECT_EQ(image.height(), selection.height);
    EXPECT_TRUE(
        near(image.pixel(image.width() / 2, image.height() / 2), qRgb(0x33, 0x66, 0xaa), 2));

    CaptureSelection closing = selection;
    auto reads = std::make_shared<int>(0);
    closing.read = [reads, read = selection.read]() -> std::optional<CaptureWindowState> {
        auto state = read();
        if (++*reads > 1 && state) {
            state->sourceExists = false; // closed between the two readings
        }
        return state;
    };
    try {
        test::wait(WindowRecorder::preview(closing));
        FAIL() << "the preview succeeded";
    } catch (const CaptureFailure &f) {
        EXPECT_EQ(f.kind(), CaptureFailureCase::SourceUnavailable);
    }
    EXPECT_EQ(*reads, 2);
}

TEST_P(WindowRecorderTest, AResizedWindowIsScaledIntoTheCanvasAtTheTopLeft)
{
    XServer::WindowSpec spec;
    spec.width = 400;
    spec.height = 300;
    spec.title = "Shrinking";
    const auto w = server->openWindow(spec);
    const CaptureSelection selection = windowSelection(w);
    server->run({"xdotool", "windowsize", "--sync", std::to_string(w.id), "200", "300"});
    pause(0.3);
    const QImage image = test::wait(WindowRecorder::preview(selection));
    ASSERT_EQ(image.width(), selection.width);
    ASSERT_EQ(image.height(), selection.height);
    // Half as wide now, so scaled by one at the same height: the right part is the base.
    const int y = image.height() * 2 / 3;
    EXPECT_TRUE(near(image.pixel(image.width() / 5, y), qRgb(0x33, 0x66, 0xaa), 2));
    EXPECT_TRUE(near(image.pixel(image.width() * 9 / 10, y), qRgb(33, 33, 33), 2));
}

// The screen's own pixels of a rectangle, as the X server shows them.
QImage screenPixels(const std::filesystem::path &png, const Rect &r)
{
    test::mustRun({"ffmpeg",
                   "-v",
                   "error",
                   "-y",
                   "-f",
                   "x11grab",
                   "-video_size",
                   std::to_string(int(r.width())) + "x" + std::to_string(int(r.height())),
                   "-i",
                   std::string(std::getenv("DISPLAY")) + "+" + std::to_string(int(r.minX())) + ","
                       + std::to_string(int(r.minY())),
                   "-frames:v",
                   "1",
                   png.string()});
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// Openbox frames a window with a title bar and a border of its own; the picture is exactly
// that frame, to its last column and row, at every size (odd sides among them).
TEST_P(WindowRecorderTest, AFramedWindowIsPicturedToItsLastColumnAndRow)
{
    struct Case
    {
        int width;
        int height;
    };
    for (const Case c : {Case{320, 240}, Case{884, 444}, Case{401, 203}, Case{250, 131}}) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        XServer::WindowSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.title = "Framed " + size;
        const auto w = server->openWindow(spec);
        server->raise(w.id);
        pause(0.3);
        const CaptureSelection selection = windowSelection(w);
        const auto info = x11::readWindow(w.id);
        ASSERT_TRUE(info);
        const std::optional<Rect> outer = info->outer;
        EXPECT_GT(outer->width(), c.width) << "not framed";
        const QImage preview = test::wait(WindowRecorder::preview(selection));
        const QImage screen = screenPixels(dir / ("screen-" + size + ".png"), *outer);
        // The outer frame, an odd side rounded down to even as H.264 needs.
        EXPECT_EQ(selection.width, int(outer->width()) / 2 * 2);
        EXPECT_EQ(selection.height, int(outer->height()) / 2 * 2);
        ASSERT_EQ(preview.width(), selection.width);
        ASSERT_EQ(preview.height(), selection.height);
        // Every edge column and row is the frame's own, pixel for pixel.
        int differing = 0;
        for (int x = 0; x < preview.width(); ++x) {
            for (const int y : {0, 1, preview.height() - 2, preview.height() - 1}) {
                differing += near(preview.pixel(x, y), screen.pixel(x, y), 8) ? 0 : 1;
            }
        }
        for (int y = 0; y < preview.height(); ++y) {
            for (const int x : {0, 1, preview.width() - 2, preview.width() - 1}) {
                differing += near(preview.pixel(x, y), screen.pixel(x, y), 8) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0);

        // The recorded movie too, up to what H.264 changes in a flat edge.
        const auto url = dir / ("framed-" + size + ".mp4");
        WindowRecorder recorder;
        test::wait(recorder.start(selection, url, {}));
        pause(1.0);
        test::wait(recorder.stop());
        const QImage recorded = frameAt(url, 0.5, dir / ("framed-" + size + ".png"));
        ASSERT_EQ(recorded.width(), selection.width);
        ASSERT_EQ(recorded.height(), selection.height);
        int dark = 0;
        for (int y = recorded.height() / 4; y < recorded.height() * 3 / 4; ++y) {
            for (int x = recorded.width() - 3; x < recorded.width(); ++x) {
                dark += near(recorded.pixel(x, y), screen.pixel(x, y), 40) ? 0 : 1;
            }
        }
        for (int x = recorded.width() / 4; x < recorded.width() * 3 / 4; ++x) {
            for (int y = recorded.height() - 3; y < recorded.height(); ++y) {
                dark += near(recorded.pixel(x, y), screen.pixel(x, y), 40) ? 0 : 1;
            }
        }
        EXPECT_EQ(dark, 0);
        server->stop(w.pid);
    }
}

TEST_P(WindowRecorderTest, ADisplayShowsEverythingButTheStudiosOwnWindows)
{
    server->openWindow(windowSpec(100, 100, 400, 300, "Behind"));
    const std::uint32_t own = server->openOwnWindow(150, 150, 200, 150, "Studio");
    server->raise(own);
    const CaptureSelection selection = displaySelection();
    const QImage image = test::wait(WindowRecorder::preview(selection));
    ASSERT_EQ(image.width(), 1280);
    ASSERT_EQ(image.height(), 720);
    // Where the studio's window lies, the window behind it shows.
    EXPECT_TRUE(near(image.pixel(250, 250), qRgb(0x33, 0x66, 0xaa), 2))
        << std::hex << image.pixel(250, 250);
    server->run({"xdotool", "windowunmap", "--sync", std::to_string(own)});
    pause(0.3);
    const QImage fast = test::wait(WindowRecorder::preview(selection));
    EXPECT_TRUE(near(fast.pixel(250, 250), qRgb(0x33, 0x66, 0xaa), 2));
}

// The display is copied only where it changed since each buffer was last filled: a window
// that comes and goes far from what keeps changing must show, and leave no trace.
TEST_P(WindowRecorderTest, ADisplayRecordingShowsAWindowComingAndGoingBesideSteadyChanges)
{
    busyTerminal(0, 0);
    const auto url = dir / "display.mp4";
    WindowRecorder recorder;
    test::wait(recorder.start(displaySelection(), url, {}));
    pause(1.0);
    const auto shown = server->openWindow(windowSpec(800, 450, 300, 200, "Late"));
    pause(1.0);
    server->run({"xdotool", "windowunmap", "--sync", std::to_string(shown.id)});
    pause(1.0);
    const DemoTake take = test::wait(recorder.stop());
    expectSourceMovie(url);
    const QImage before = frameAt(url, 0.5, dir / "before.png");
    const QImage during = frameAt(url, 1.7, dir / "during.png");
    const QImage after = frameAt(url, take.duration - 0.2, dir / "after.png");
    ASSERT_FALSE(before.isNull() || during.isNull() || after.isNull());
    // Inside the client, below the title bar.
    for (const QPoint p : {QPoint(820, 500), QPoint(950, 560), QPoint(1080, 640)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_TRUE(near(during.pixel(p), qRgb(0x33, 0x66, 0xaa), 8))
            << std::hex << during.pixel(p);
        EXPECT_TRUE(near(after.pixel(p), before.pixel(p), 8))
            << std::hex << after.pixel(p) << " " << before.pixel(p);
    }
}

TEST_P(WindowRecorderTest, AnAdditionalApplicationIsLaidInItsOnScreenOrder)
{
    XServer::WindowSpec spec;
    spec.x = 100;
    spec.y = 100;
    spec.width = 400;
    spec.height = 300;
    spec.title = "Recorded";
    const auto recorded = server->openWindow(spec);
    const auto terminal = busyTerminal(300, 200);
    server->raise(terminal.id);
    const SourceCatalog catalog = SourceCatalog::loadNow();
    RecordingSelection s;
    s.primary = RecordingPrimary::window(recorded.id);
    s.displayID = ScreenCaptureSources::recordingCatalog(catalog).displays.at(0).displayID;
    s.additionalAppPID = terminal.pid;
    const CaptureSelection selection = ScreenCaptureSources::resolve(catalog, s);
    ASSERT_TRUE(selection.secondary);

    const QRgb blue = qRgb(0x33, 0x66, 0xaa);
    const QRgb red = qRgb(255, 0, 0);
    const QImage front = test::wait(WindowRecorder::preview(selection));
    ASSERT_EQ(front.size(), QSize(1280, 720));
    EXPECT_TRUE(near(front.pixel(150, 150), blue, 2));
    EXPECT_TRUE(near(front.pixel(450, 350), red)) << "the terminal lies in front";
    EXPECT_TRUE(near(front.pixel(1000, 650), qRgb(33, 33, 33), 2)) << "the base";

    server->raise(recorded.id);
    pause(0.3);
    const QImage behind = test::wait(WindowRecorder::preview(selection));
    EXPECT_TRUE(near(behind.pixel(450, 350), blue, 2)) << "the recorded window lies in front";
    EXPECT_TRUE(near(behind.pixel(560, 380), red)) << "the terminal beside it";

    const auto url = dir / "source.mp4";
    WindowRecorder recorder;
    test::wait(recorder.start(selection, url, {}));
    pause(1.0);
    const DemoTake take = test::wait(recorder.stop());
    expectSourceMovie(url);
    EXPECT_NEAR(take.duration, 1.0, 0.2);
    const QImage frame = frameAt(url, 0.5, dir / "two-streams.png");
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    EXPECT_TRUE(near(frame.pixel(450, 350), blue));
    EXPECT_TRUE(near(frame.pixel(560, 380), red, 40));
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowRecorderTest, ::testing::Bool(), [](const auto &param) {
    return std::string(param.param ? "WithCompositingManager" : "Plain");
});

// The recording process of the next test: records the window it is given until it is
// killed. Skipped when run on its own.
TEST(CaptureEngineChild, RecordsUntilKilled)
{
    const char *movie = std::getenv("KESTIO_CHILD_MOVIE");
    const char *window = std::getenv("KESTIO_CHILD_WINDOW");
    if (!movie || !window) {
        GTEST_SKIP() << "only as the recording process of a kill test";
    }
    const SourceCatalog catalog = SourceCatalog::loadNow();
    RecordingSelection s;
    s.primary = RecordingPrimary::window(static_cast<std::uint32_t>(std::stoul(window)));
    s.displayID = ScreenCaptureSources::recordingCatalog(catalog).displays.at(0).displayID;
    const CaptureSelection selection = ScreenCaptureSources::resolve(catalog, s);
    WindowRecorder recorder;
    test::wait(recorder.start(selection, movie, {}));
    test::writeFile(std::string(movie) + ".started", "");
    pause(60);
}

TEST(CaptureEngineKill, AKilledRecordingProcessLeavesAReadableMovie)
{
    XServer::Options options{1280, 720, true, false};
    if (!XServer::available(options)) {
        GTEST_SKIP() << "Xvfb or openbox missing";
    }
    XServer server(options);
    const pid_t terminal = server.spawn({"xterm",
                                         "-bg",
                                         "#ff0000",
                                         "-geometry",
                                         "50x15+50+50",
                                         "-e",
                                         "sh",
                                         "-c",
                                         "while :; do date +%N; done"});
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        id = server.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(terminal)});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(id.empty());
    server.waitManaged(static_cast<std::uint32_t>(std::stoul(id)));
    test::TempDir dir;
    const auto movie = dir / "source.mp4";
    const pid_t child = server.spawn({std::filesystem::read_symlink("/proc/self/exe").string(),
                                      "--gtest_filter=CaptureEngineChild.RecordsUntilKilled"},
                                     {"KESTIO_CHILD_MOVIE=" + movie.string(),
                                      "KESTIO_CHILD_WINDOW=" + std::to_string(std::stoul(id))});
    const auto marker = movie.string() + ".started";
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the recording did not start";
    // More than one key-frame interval, so at least one fragment is complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    ::kill(child, SIGKILL);
    server.stop(child);
    expectSourceMovie(movie);
    EXPECT_GE(test::probeFrameCount(movie), 15);
    const QImage frame = frameAt(movie, 1.0, dir / "killed.png");
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(near(frame.pixel(frame.width() / 2, frame.height() * 3 / 4), qRgb(255, 0, 0)));
}

} // namespace
} // namespace kestio
