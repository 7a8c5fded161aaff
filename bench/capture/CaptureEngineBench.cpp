// Records a full-screen pattern that changes every 1/30 s on a private Xvfb, at 1920×1080
// and 3840×2160, first with Kestio's display capture, then with
//   ffmpeg -f x11grab -framerate 30 … -c:v libx264 -preset P -tune zerolatency -bf 0 -g 60
//          -b:v B -threads T
// with Kestio's own P, B and T. Prints the CPU time (user + system) of the recorder and of
// Xvfb, their ratio, and the frames each movie holds against seconds × 30.
// Goals: CPU at most 0.8× ffmpeg's; no dropped frame at 1080p30, at most 1 % at 4K30.
// Then the cost of closing a fragment every second: the same 1080p frames through the
// source movie's writer with those fragments and with fragments at key frames only.
//   capture-engine-bench [seconds per run, default 60]
#include <KestioCapture/CaptureSink.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioCapture/WindowRecorder.h>
#include <KestioMedia/MovieWriter.h>
#include <KestioMedia/VideoFrame.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/XServer.h>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double selfCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// utime + stime of a process, from /proc.
double processCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) {
            utime = std::stod(f);
        } else if (i == 15) {
            stime = std::stod(f);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The Xvfb this process started (the fixture finds its display with -displayfd).
pid_t serverPid()
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto open = all.find('(');
        const auto close = all.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(all.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (all.substr(open + 1, close - open - 1) == "Xvfb" && parent == getpid()) {
            return std::stoi(name);
        }
    }
    return -1;
}

// The pattern: stripes whose colours move on every 1/30 s, over the whole screen, or in an
// ordinary window of the given size.
int animate(int width, int height)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const bool whole = width <= 0;
    const std::uint32_t values[] = {0, whole ? 1u : 0u};
    const auto ww = static_cast<std::uint16_t>(whole ? s->width_in_pixels : width);
    const auto wh = static_cast<std::uint16_t>(whole ? s->height_in_pixels : height);
    xcb_create_window(c,
                      XCB_COPY_FROM_PARENT,
                      w,
                      s->root,
                      0,
                      0,
                      ww,
                      wh,
                      0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    if (!whole) {
        const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            xcb_change_property(c,
                                XCB_PROP_MODE_REPLACE,
                                w,
                                atom->atom,
                                XCB_ATOM_CARDINAL,
                                32,
                                1,
                                &pid);
            std::free(atom);
        }
        const char title[] = "Pattern";
        xcb_change_property(c,
                            XCB_PROP_MODE_REPLACE,
                            w,
                            XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING,
                            8,
                            sizeof title - 1,
                            title);
    }
    xcb_map_window(c, w);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, 0, nullptr);
    constexpr int stripes = 48;
    auto next = Clock::now();
    for (std::uint32_t frame = 0;; ++frame) {
        for (int i = 0; i < stripes; ++i) {
            const std::uint32_t k = frame * 7 + static_cast<std::uint32_t>(i) * 37;
            const std::uint32_t colour =
                ((k * 53) & 0xff) << 16 | ((k * 97) & 0xff) << 8 | ((k * 151) & 0xff);
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            const int h = wh / stripes + 1;
            const xcb_rectangle_t r{0,
                                    static_cast<std::int16_t>(i * h),
                                    ww,
                                    static_cast<std::uint16_t>(h)};
            xcb_poly_fill_rectangle(c, w, gc, 1, &r);
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c)) {
            return 0;
        }
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
}

void pump(double duration)
{
    const auto until =
        Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::int64_t countFrames(const std::filesystem::path &movie)
{
    const auto r = kestio::test::runProgram({"ffprobe",
                                             "-v",
                                             "error",
                                             "-count_frames",
                                             "-select_streams",
                                             "v:0",
                                             "-show_entries",
                                             "stream=nb_read_frames",
                                             "-of",
                                             "csv=p=0",
                                             movie.string()});
    return r.output.empty() ? 0 : std::stoll(r.output);
}

double megabits(const std::filesystem::path &movie, double duration)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(movie, error);
    return error ? 0.0 : static_cast<double>(bytes) * 8 / 1e6 / duration;
}

struct Run
{
    double cpu = 0;
    double serverCpu = 0;
    std::int64_t frames = 0;
    double megabitsPerSecond = 0; // the same rate on both sides keeps the comparison fair
};

Run kestioRun(pid_t server, double duration, const std::filesystem::path &movie)
{
    using namespace kestio;
    const SourceCatalog catalog = SourceCatalog::loadNow();
    RecordingSelection s;
    const auto display = ScreenCaptureSources::recordingCatalog(catalog).displays.at(0).displayID;
    s.primary = RecordingPrimary::display(display);
    s.displayID = display;
    const CaptureSelection selection = ScreenCaptureSources::resolve(catalog, s);
    WindowRecorder recorder;
    const double cpu0 = selfCpu();
    const double server0 = processCpu(server);
    test::wait(recorder.start(selection, movie, {}));
    pump(duration);
    test::wait(recorder.stop());
    Run r;
    r.cpu = selfCpu() - cpu0;
    r.serverCpu = processCpu(server) - server0;
    r.frames = countFrames(movie);
    r.megabitsPerSecond = megabits(movie, duration);
    return r;
}

Run ffmpegRun(pid_t server,
              const std::string &display,
              int width,
              int height,
              double duration,
              const std::filesystem::path &movie)
{
    const kestio::VideoEncoding e = kestio::CaptureSink::movieEncoding(width, height);
    std::vector<std::string> args{
        "ffmpeg",      "-v",
        "error",       "-y",
        "-f",          "x11grab",
        "-framerate",  "30",
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-i",          display,
        "-t",          std::to_string(duration),
        "-c:v",        "libx264",
        "-preset",     e.preset,
        "-tune",       "zerolatency",
        "-bf",         "0",
        "-g",          "60",
        "-b:v",        std::to_string(e.bitRate),
        "-threads",    std::to_string(e.threads),
        movie.string()};
    std::vector<char *> argv;
    for (auto &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const double server0 = processCpu(server);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        return {};
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    Run r;
    r.cpu = seconds(u.ru_utime) + seconds(u.ru_stime);
    r.serverCpu = processCpu(server) - server0;
    r.frames = countFrames(movie);
    r.megabitsPerSecond = megabits(movie, duration);
    return r;
}

// A 1280×720 window changing every 1/30 s under another window, recorded on its own.
void occludedWindow(const std::string &self, double duration)
{
    using namespace kestio;
    using test::XServer;
    XServer server(XServer::Options{1920, 1080, true, false});
    const pid_t pattern = server.spawn({self, "--animate", "1280", "720"});
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        id = server.run({"xdotool", "search", "--onlyvisible", "--name", "Pattern"});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (id.empty()) {
        std::printf("occluded window: the pattern window did not show\n");
        return;
    }
    const auto window = static_cast<std::uint32_t>(std::stoul(id));
    server.waitManaged(window);
    XServer::WindowSpec cover;
    cover.x = 0;
    cover.y = 0;
    cover.width = 1400;
    cover.height = 800;
    cover.title = "Cover";
    server.raise(server.openWindow(cover).id);
    const SourceCatalog catalog = SourceCatalog::loadNow();
    RecordingSelection s;
    s.primary = RecordingPrimary::window(window);
    s.displayID = ScreenCaptureSources::recordingCatalog(catalog).displays.at(0).displayID;
    const CaptureSelection selection = ScreenCaptureSources::resolve(catalog, s);
    test::TempDir dir;
    WindowRecorder recorder;
    test::wait(recorder.start(selection, dir / "occluded.mp4", {}));
    pump(duration);
    test::wait(recorder.stop());
    const auto frames = countFrames(dir / "occluded.mp4");
    const auto expected = static_cast<std::int64_t>(duration * 30);
    std::printf("occluded %dx%d window, %.0f s: %lld of %lld frames, drops %.1f %%\n",
                selection.width,
                selection.height,
                duration,
                static_cast<long long>(frames),
                static_cast<long long>(expected),
                100.0 * static_cast<double>(std::max<std::int64_t>(0, expected - frames))
                    / static_cast<double>(expected));
    server.stop(pattern);
}

} // namespace

// CPU of writing `frames` 1080p frames at 30 fps through the source movie's encoding, with
// its fragment limit or without one.
double writerCpu(const std::filesystem::path &movie, int frames, bool everySecond)
{
    kestio::VideoEncoding e = kestio::CaptureSink::movieEncoding(1920, 1080);
    if (!everySecond) {
        e.maxFragmentUnits = 0;
    }
    kestio::VideoFrame frame = kestio::VideoFrame::allocate(1920, 1080, kestio::PixelLayout::Bgra);
    kestio::YuvPicture picture;
    const double cpu0 = selfCpu();
    kestio::MovieWriter writer(movie, e, std::nullopt);
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < 1080; ++y) {
            std::memset(frame.row(y), (y + 4 * k) & 0xff, 1920 * 4);
        }
        picture.prepare(1920, 1080);
        picture.convertRows(frame.bytes.data(), frame.stride, kestio::PixelLayout::Bgra, 0, 1080);
        writer.writeVideo(picture, std::int64_t{k} * 2000);
    }
    writer.finish(std::int64_t{frames} * 2000);
    return selfCpu() - cpu0;
}

void fragmentCost(double duration)
{
    kestio::test::TempDir dir;
    const int frames = static_cast<int>(duration * 30);
    // Alternated, so the machine's load falls on both alike.
    double every = 0;
    double keyOnly = 0;
    for (int round = 0; round < 2; ++round) {
        keyOnly += writerCpu(dir / "key.mp4", frames, false);
        every += writerCpu(dir / "second.mp4", frames, true);
    }
    std::printf("fragments, 1080p30, 2 x %.0f s: every second %.2f s CPU, at key frames only "
                "%.2f s; ratio %.3fx\n",
                duration,
                every,
                keyOnly,
                keyOnly > 0 ? every / keyOnly : 0.0);
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--animate") {
        return animate(argc > 3 ? std::atoi(argv[2]) : 0, argc > 3 ? std::atoi(argv[3]) : 0);
    }
    using kestio::test::XServer;
    QCoreApplication application(argc, argv);
    const double duration = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (!XServer::available()) {
        std::printf("capture-engine-bench: Xvfb or openbox missing\n");
        return 0;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    for (const auto &[width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        XServer server(XServer::Options{width, height, true, false});
        const pid_t xvfb = serverPid();
        const pid_t animator = server.spawn({self, "--animate"});
        pump(1.0);
        kestio::test::TempDir dir;
        const Run k = kestioRun(xvfb, duration, dir / "kestio.mp4");
        const Run f =
            ffmpegRun(xvfb, server.display(), width, height, duration, dir / "ffmpeg.mp4");
        server.stop(animator);
        const auto expected = static_cast<std::int64_t>(duration * 30);
        const double kTotal = k.cpu + k.serverCpu;
        const double fTotal = f.cpu + f.serverCpu;
        const kestio::VideoEncoding e = kestio::CaptureSink::movieEncoding(width, height);
        std::printf("%dx%d30, %.0f s, x264 %s, %d threads:\n",
                    width,
                    height,
                    duration,
                    e.preset.c_str(),
                    e.threads);
        std::printf(
            "  kestio: %.1f s CPU (recorder %.1f, Xvfb %.1f), %lld of %lld frames, %.1f Mb/s\n",
            kTotal,
            k.cpu,
            k.serverCpu,
            static_cast<long long>(k.frames),
            static_cast<long long>(expected),
            k.megabitsPerSecond);
        std::printf(
            "  ffmpeg: %.1f s CPU (recorder %.1f, Xvfb %.1f), %lld of %lld frames, %.1f Mb/s\n",
            fTotal,
            f.cpu,
            f.serverCpu,
            static_cast<long long>(f.frames),
            static_cast<long long>(expected),
            f.megabitsPerSecond);
        std::printf("  CPU ratio %.2fx (goal <= 0.8x); kestio drops %.1f %%\n",
                    fTotal > 0 ? kTotal / fTotal : 0.0,
                    100.0 * static_cast<double>(std::max<std::int64_t>(0, expected - k.frames))
                        / static_cast<double>(expected));
    }
    occludedWindow(self, duration);
    fragmentCost(std::min(duration, 20.0));
    return 0;
}
