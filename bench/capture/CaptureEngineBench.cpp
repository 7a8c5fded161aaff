// Records a full-screen pattern that changes every 1/30 s on a private Xvfb, at 1920×1080
// and 3840×2160, with Kestio's display capture and with
//   ffmpeg -f x11grab -framerate 30 … -c:v libx264 -preset P -tune zerolatency -bf 0 -g 60
//          -b:v B -threads T
// (zerolatency's sliced threads; Kestio takes frame threads at 4K, the one setting apart)
// with Kestio's own P, B and T, in pairs, Kestio and ffmpeg in turn. Prints per run the CPU
// time (user + system) of the recorder and of Xvfb, their ratio, both bit rates, the frames
// each movie holds against seconds × 30 and the machine's load; for Kestio, the median and
// 99th percentile of each stage of a frame (grab, composition, conversion, encoding) and
// every lost frame slot by cause. Where the bit rates differ by more than 20 %, ffmpeg runs
// again with its target scaled to land on Kestio's rate, and that ratio is printed too.
// Goals: CPU at most 0.7× ffmpeg's (median of the runs); no dropped frame at 1080p30, at
// most 1 % at 4K30 in every run.
// A last row records a 4K display where only a small window changes, where Kestio copies
// only the rows that changed and x11grab the whole screen.
// Then the cost of closing a fragment every second: the same 1080p frames through the
// source movie's writer with those fragments and with fragments at key frames only.
//   capture-engine-bench [seconds per run, default 60] [runs per size, default 1]
//                        [sizes: 1080p, 4k, 4k-still or both (all three), default both]
#include <KestioCapture/CaptureSink.h>
#include <KestioCapture/CaptureTimings.h>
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Frames that differ from the one before: x11grab repeats a picture it grabbed again
// before the screen changed (and ffmpeg pads a constant rate), so its frame count alone
// says little on a busy machine.
std::int64_t distinctFrames(const std::filesystem::path &movie)
{
    const auto r = kestio::test::runProgram({"ffmpeg",
                                             "-v",
                                             "error",
                                             "-i",
                                             movie.string(),
                                             "-vf",
                                             "mpdecimate",
                                             "-fps_mode",
                                             "passthrough",
                                             "-f",
                                             "framecrc",
                                             "-"});
    std::int64_t n = 0;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        n += !line.empty() && line[0] != '#';
    }
    return n;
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
    std::int64_t distinct = 0;
    double megabitsPerSecond = 0; // the same rate on both sides keeps the comparison fair
    kestio::CaptureTimings::Report timings;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

std::string load()
{
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0;
    in >> one >> five;
    char text[64];
    std::snprintf(text, sizeof text, "load %.1f / %.1f", one, five);
    return text;
}

void printRun(const char *name, const Run &r, std::int64_t expected)
{
    std::printf("    %s: %.1f s CPU (recorder %.1f, Xvfb %.1f), %lld of %lld frames (%lld "
                "distinct), %.1f Mb/s\n",
                name,
                r.cpu + r.serverCpu,
                r.cpu,
                r.serverCpu,
                static_cast<long long>(r.frames),
                static_cast<long long>(expected),
                static_cast<long long>(r.distinct),
                r.megabitsPerSecond);
}

void printTimings(const kestio::CaptureTimings::Report &r)
{
    using kestio::CaptureTimings;
    static constexpr const char *stages[] = {"grab", "composition", "conversion", "encoding"};
    std::printf("    per frame, ms (median / p99 / max, frames):");
    for (int i = 0; i < CaptureTimings::stageCount; ++i) {
        const auto &v = r.seconds[static_cast<std::size_t>(i)];
        if (v.empty()) {
            std::printf(" %s none;", stages[i]);
            continue;
        }
        std::printf(" %s %.1f / %.1f / %.1f (%zu);",
                    stages[i],
                    percentile(v, 0.5) * 1e3,
                    percentile(v, 0.99) * 1e3,
                    percentile(v, 1.0) * 1e3,
                    v.size());
    }
    std::printf(" deepest queue %d\n", r.deepestQueue);
    static constexpr const char *causes[] = {"no free capture buffer",
                                             "encoder behind (queue full)",
                                             "converter busy",
                                             "capture thread late",
                                             "nothing new in the slot"};
    for (int c = 0; c < 5; ++c) {
        std::vector<double> late;
        for (const auto &d : r.drops) {
            if (static_cast<int>(d.cause) == c) {
                late.push_back(d.lateSeconds);
            }
        }
        if (!late.empty()) {
            std::printf(
                "    lost slots, %s: %zu (stage on its frame for median %.0f ms, max %.0f ms)\n",
                causes[c],
                late.size(),
                percentile(late, 0.5) * 1e3,
                percentile(late, 1.0) * 1e3);
        }
    }
}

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
    CaptureTimings::start();
    test::wait(recorder.start(selection, movie, {}));
    pump(duration);
    test::wait(recorder.stop());
    Run r;
    r.timings = CaptureTimings::take();
    r.cpu = selfCpu() - cpu0;
    r.serverCpu = processCpu(server) - server0;
    r.frames = countFrames(movie);
    r.distinct = distinctFrames(movie);
    r.megabitsPerSecond = megabits(movie, duration);
    return r;
}

Run ffmpegRun(pid_t server,
              const std::string &display,
              int width,
              int height,
              double duration,
              const std::filesystem::path &movie,
              double rateScale = 1.0)
{
    const kestio::VideoEncoding e = kestio::CaptureSink::movieEncoding(width, height);
    const auto bitRate = static_cast<long long>(e.bitRate * rateScale);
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
        "-b:v",        std::to_string(bitRate),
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
    r.distinct = distinctFrames(movie);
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
    CaptureTimings::start();
    test::wait(recorder.start(selection, dir / "occluded.mp4", {}));
    pump(duration);
    test::wait(recorder.stop());
    const CaptureTimings::Report timings = CaptureTimings::take();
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
    printTimings(timings);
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
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string sizes = argc > 3 ? argv[3] : "both";
    struct Screen
    {
        int width = 0, height = 0;
        bool still = false; // only a 640×360 window of the pattern changes
    };
    std::vector<Screen> screens;
    if (sizes != "4k" && sizes != "4k-still") {
        screens.push_back({1920, 1080});
    }
    if (sizes != "1080p" && sizes != "4k-still") {
        screens.push_back({3840, 2160});
    }
    if (sizes == "both" || sizes == "4k-still") {
        screens.push_back({3840, 2160, true});
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    bool failed = false;
    for (const auto &[width, height, still] : screens) {
        XServer server(XServer::Options{width, height, true, false});
        const pid_t xvfb = serverPid();
        const pid_t animator = still ? server.spawn({self, "--animate", "640", "360"})
                                     : server.spawn({self, "--animate"});
        // On a busy machine a starved pattern draws fewer frames than it should, and which
        // recorder it starves under decides the comparison: where allowed, the pattern and
        // the server run ahead of both recorders.
        const bool raised = setpriority(PRIO_PROCESS, static_cast<id_t>(animator), -5) == 0
                            && setpriority(PRIO_PROCESS, static_cast<id_t>(xvfb), -5) == 0;
        pump(1.0);
        const kestio::VideoEncoding e = kestio::CaptureSink::movieEncoding(width, height);
        std::printf("%dx%d30%s, %.0f s a run, x264 %s, %d %s threads (ffmpeg: sliced), %d runs; "
                    "pattern and Xvfb %s:\n",
                    width,
                    height,
                    still ? " with only a 640x360 window changing" : "",
                    duration,
                    e.preset.c_str(),
                    e.threads,
                    e.frameThreads ? "frame" : "sliced",
                    runs,
                    raised ? "at nice -5" : "at the recorders' priority");
        const auto expected = static_cast<std::int64_t>(duration * 30);
        std::vector<double> ratios;
        double worstDrops = 0;
        for (int run = 1; run <= runs; ++run) {
            kestio::test::TempDir dir;
            const std::string loadBefore = load();
            const Run k = kestioRun(xvfb, duration, dir / "kestio.mp4");
            const std::string loadBetween = load();
            const Run f =
                ffmpegRun(xvfb, server.display(), width, height, duration, dir / "ffmpeg.mp4");
            const double kTotal = k.cpu + k.serverCpu;
            const double fTotal = f.cpu + f.serverCpu;
            const double drops =
                100.0 * static_cast<double>(std::max<std::int64_t>(0, expected - k.frames))
                / static_cast<double>(expected);
            worstDrops = std::max(worstDrops, drops);
            std::printf("  run %d (%s; %s; %s after)\n",
                        run,
                        loadBefore.c_str(),
                        loadBetween.c_str(),
                        load().c_str());
            printRun("kestio", k, expected);
            printRun("ffmpeg", f, expected);
            const double ratio = fTotal > 0 ? kTotal / fTotal : 0.0;
            ratios.push_back(ratio);
            std::printf("    CPU ratio %.2fx; kestio drops %.1f %%\n", ratio, drops);
            printTimings(k.timings);
            if (k.megabitsPerSecond > 0 && f.megabitsPerSecond > 0
                && std::abs(k.megabitsPerSecond / f.megabitsPerSecond - 1) > 0.2) {
                const Run g = ffmpegRun(xvfb,
                                        server.display(),
                                        width,
                                        height,
                                        duration,
                                        dir / "ffmpeg-rate.mp4",
                                        k.megabitsPerSecond / f.megabitsPerSecond);
                const double gTotal = g.cpu + g.serverCpu;
                std::printf("    bit rates differ: ffmpeg aimed at Kestio's rate made %.1f Mb/s "
                            "(%lld distinct frames) with %.1f s CPU (recorder %.1f, Xvfb %.1f): "
                            "ratio %.2fx (%s)\n",
                            g.megabitsPerSecond,
                            static_cast<long long>(g.distinct),
                            gTotal,
                            g.cpu,
                            g.serverCpu,
                            gTotal > 0 ? kTotal / gTotal : 0.0,
                            load().c_str());
            }
            if (k.frames == 0 || f.frames == 0) {
                failed = true;
            }
        }
        std::printf("  median CPU ratio %.2fx (goal <= 0.7x); most drops in a run %.1f %% "
                    "(goal %s)\n",
                    percentile(ratios, 0.5),
                    worstDrops,
                    width > 1920 && !still ? "<= 1 %" : "none");
        server.stop(animator);
    }
    if (sizes != "4k") {
        occludedWindow(self, duration);
    }
    if (failed) {
        std::printf("capture-engine-bench: a recording came out empty\n");
        return 1;
    }
    fragmentCost(std::min(duration, 20.0));
    return 0;
}
