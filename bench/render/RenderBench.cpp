// Export against the ffmpeg commands a user would compare it with, on screen footage that
// bench/render/record-footage records from real X clients (a page with a form scrolled and
// filled in, a terminal typed into, at 1080p, at an odd size and at 4K). Every figure is the
// median of paired runs, each export in its own process so its CPU time and peak memory
// are its own:
// - MP4 of the page take with zooms, a tilt, captions and click sounds against
//   scale/pad/overlay/drawbox into x264 at Kestio's settings (CRF 18, medium, High, AAC,
//   faststart), unpinned and with both pinned to 4 cores; its CPU against x264 alone
//   encoding Kestio's composed frames (the floor); the same without effects.
// - 4K: wall time and peak memory against the ffmpeg command.
// - GIF at 640 px, 15 fps, 5 s and 15 s: without effects against ffmpeg on the source, with
//   effects against ffmpeg fed Kestio's own composed MP4: size, time and SSIM against both
//   references (frames scaled in RGB, and ffmpeg's own YUV chain). A synthetic test pattern
//   stays as an extra row.
//
//   kestio-bench-render [--footage DIR] [--repeats N] [--seconds S]
//   kestio-bench-render --export SOURCE LOG OUT effects|plain original|640 GIF-SECONDS

#include "BenchSupport.h"

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Uuid.h>
#include <KestioMedia/MovieSource.h>
#include <KestioRendering/MovieAssembly.h>
#include <KestioRendering/RenderedMovie.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace kestio;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Usage
{
    int exitCode = -1;
    double wall = 0;
    double cpu = 0; // user + system
    long peakKilobytes = 0;
    std::string errors;
};

double cpuOf(const rusage &u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Starts a program with no standard input and its standard error into a pipe.
pid_t spawn(const std::vector<std::string> &arguments, int *errorPipe)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<char *> argv;
    for (const auto &a : arguments) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    *errorPipe = fds[0];
    return pid;
}

Usage finish(pid_t pid, int errorPipe, Clock::time_point start)
{
    Usage usage;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(errorPipe, buffer, sizeof buffer)) > 0) {
        usage.errors.append(buffer, static_cast<std::size_t>(n));
    }
    close(errorPipe);
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    usage.wall = seconds(Clock::now() - start);
    usage.cpu = cpuOf(r);
    usage.peakKilobytes = r.ru_maxrss;
    usage.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage;
}

// Runs a program to its end: its wall time, CPU time and peak resident size.
Usage run(const std::vector<std::string> &arguments)
{
    const auto start = Clock::now();
    int errorPipe = -1;
    const pid_t pid = spawn(arguments, &errorPipe);
    if (pid < 0) {
        return {};
    }
    return finish(pid, errorPipe, start);
}

// The same pinned to the first four CPUs, as on a laptop.
std::vector<std::string> pinned(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"taskset", "-c", "0-3"});
    return arguments;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int failures = 0;

void mustSucceed(const Usage &u, const std::string &what)
{
    if (u.exitCode != 0) {
        ++failures;
        std::fprintf(stderr, "%s failed (%d): %s\n", what.c_str(), u.exitCode, u.errors.c_str());
    }
}

// Medians of paired runs of two commands, in alternating order.
struct Paired
{
    double wallA = 0, wallB = 0, cpuA = 0, cpuB = 0;
    long peakA = 0, peakB = 0;
};

Paired paired(const std::vector<std::string> &a,
              const std::vector<std::string> &b,
              int repeats,
              const std::string &what)
{
    std::vector<double> wa, wb, ca, cb;
    Paired p;
    for (int i = 0; i < repeats; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool first = (k == 0) == (i % 2 == 0);
            const Usage u = run(first ? a : b);
            mustSucceed(u, what + (first ? " (kestio)" : " (reference)"));
            (first ? wa : wb).push_back(u.wall);
            (first ? ca : cb).push_back(u.cpu);
            long &peak = first ? p.peakA : p.peakB;
            peak = std::max(peak, u.peakKilobytes);
        }
    }
    p.wallA = median(wa);
    p.wallB = median(wb);
    p.cpuA = median(ca);
    p.cpuB = median(cb);
    return p;
}

const char *verdict(bool held)
{
    return held ? "held" : "MISSED";
}

// ffprobe's size of a movie's picture, read through a file since run() drops the output.
std::pair<int, int> frameSize(const std::filesystem::path &movie)
{
    const auto listing =
        std::filesystem::temp_directory_path() / ("kestio-bench-size-" + std::to_string(getpid()));
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries "
                                "stream=width,height -of csv=p=0:s=x '"
                                + movie.string() + "' >'" + listing.string() + "' </dev/null";
    int width = 0, height = 0;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(listing);
        char x = 0;
        in >> width >> x >> height;
    }
    std::filesystem::remove(listing);
    return {width, height};
}

// SSIM of a GIF against the first seconds of a reference movie at 15 fps, scaled to the
// GIF's size either as ffmpeg's GIF chain does (in YUV, then to RGB) or in RGB (as Kestio
// composes); the two favour their own chain, so both are printed.
double ssimOf(const std::filesystem::path &gif,
              const std::filesystem::path &reference,
              double length,
              bool rgbReference)
{
    const auto [w, h] = frameSize(gif);
    const std::string size = std::to_string(w) + ":" + std::to_string(h);
    const std::string trim = "[1:v]trim=duration=" + std::to_string(length) + ",fps=15,";
    const std::string chain = rgbReference
                                  ? trim + "format=rgb24,scale=" + size + ":flags=lanczos[r];"
                                  : trim + "scale=" + size + ",format=rgb24[r];";
    const Usage u = run({"ffmpeg",
                         "-nostdin",
                         "-i",
                         gif.string(),
                         "-i",
                         reference.string(),
                         "-lavfi",
                         chain + "[0:v]fps=15,format=rgb24[g];[g][r]ssim",
                         "-f",
                         "null",
                         "-"});
    const auto at = u.errors.rfind("All:");
    return at == std::string::npos ? 0 : std::atof(u.errors.c_str() + at + 4);
}

EditDecisions benchDecisions(double duration)
{
    EditDecisions d = EditDecisions::initial(true);
    d.appearance.background =
        MovieBackground::gradient(MovieColor(0.13, 0.2, 0.55), MovieColor(0.75, 0.3, 0.55));
    d.appearance.clickSound = ClickSound::Crisp;
    for (double t = 2; t + 3 < duration; t += 10) {
        d.zoomSegments.emplace_back(Uuid::random(), TimeRange{t, t + 3});
    }
    d.zoomSegments.emplace_back(Uuid::random(),
                                TimeRange{duration / 2 + 1, duration / 2 + 3},
                                ZoomPosition::followCursor(),
                                2.0,
                                ZoomRotation(8, -14, 0));
    for (double t = 1; t + 2 < duration; t += 6) {
        d.subtitles.emplace_back(Uuid::random(),
                                 TimeRange{t, t + 2},
                                 "Kestio 渲染的演示 " + std::to_string(static_cast<int>(t)));
    }
    return d;
}

// A take of recorded footage with the interactions of its log.
DemoTake takeOf(const std::filesystem::path &source, const std::filesystem::path &log)
{
    DemoTake take;
    take.url = source;
    take.duration = secondsFromTicks(MovieSource::open(source).duration);
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double t = 0;
        std::string kind;
        fields >> t >> kind;
        if (t < 0 || t >= take.duration) {
            continue;
        }
        if (kind == "key") {
            std::string label;
            fields >> label;
            take.cues.push_back({t, label});
            continue;
        }
        double x = 0, y = 0;
        fields >> x >> y;
        take.interactions.emplace_back(t,
                                       Point{x, y},
                                       kind == "click" ? InteractionKind::Click
                                                       : InteractionKind::Move,
                                       DemoCursorShape::Arrow);
    }
    return take;
}

// The child: one export, so its CPU time and peak memory are its own.
int exportOnce(int argc, char **argv)
{
    if (argc < 8) {
        return 2;
    }
    const std::filesystem::path source = argv[2];
    const DemoTake take = takeOf(source, argv[3]);
    const std::filesystem::path out = argv[4];
    const bool effects = std::string(argv[5]) == "effects";
    const ExportClarity clarity =
        std::string(argv[6]) == "640" ? ExportClarity::LongEdge640 : ExportClarity::Original;
    const GIFPreviewDuration gifLength =
        std::atoi(argv[7]) <= 5 ? GIFPreviewDuration::Five : GIFPreviewDuration::Fifteen;
    if (effects) {
        const EditTimeline timeline(take, benchDecisions(take.duration));
        RenderedMovie::build(take, timeline).exportMovie(out, clarity, gifLength);
        return 0;
    }
    const MovieAssembly plain = MovieAssembly::assemble(source,
                                                        {{0, take.duration, 0, take.duration, 1}},
                                                        0,
                                                        std::nullopt,
                                                        std::nullopt);
    const MovieSource probe = MovieSource::open(source);
    RenderedMovie movie;
    movie.videoWidth = probe.videoTracks.at(0).width;
    movie.videoHeight = probe.videoTracks.at(0).height;
    movie.sourceURL = source;
    movie.asset = plain.asset;
    movie.effects = {movie.videoWidth,
                     movie.videoHeight,
                     PixelLayout::Rgba,
                     [](const VideoFrame &f, Ticks) { return f; },
                     {},
                     {}};
    movie.exportMovie(out, clarity, gifLength);
    return 0;
}

std::string self;

std::vector<std::string> kestioExport(const std::filesystem::path &source,
                                      const std::filesystem::path &log,
                                      const std::filesystem::path &out,
                                      bool effects,
                                      bool gif640 = false,
                                      int gifSeconds = 15)
{
    return {self,
            "--export",
            source.string(),
            log.string(),
            out.string(),
            effects ? "effects" : "plain",
            gif640 ? "640" : "original",
            std::to_string(gifSeconds)};
}

// Kestio's own x264 settings, which every ffmpeg side of the comparison uses.
const std::vector<std::string>
    kestioX264{"-c:v", "libx264", "-crf", "18", "-preset", "medium", "-profile:v", "high"};

// The ffmpeg chain of a comparable composition: scaled into a padded canvas, a moving
// pointer, a caption bar; x264 and AAC at Kestio's settings.
std::vector<std::string> ffmpegExport(const std::filesystem::path &source,
                                      int width,
                                      int height,
                                      const std::filesystem::path &out)
{
    const int w = width * 4 / 5 / 2 * 2;
    const int h = height * 4 / 5 / 2 * 2;
    const std::string filter =
        "[0:v]scale=" + std::to_string(w) + ":" + std::to_string(h)
        + "[s];[s]pad=" + std::to_string(width) + ":" + std::to_string(height) + ":"
        + std::to_string((width - w) / 2) + ":" + std::to_string((height - h) / 2)
        + ":color=0x5a3c8c[p];[p][1:v]overlay=x='" + std::to_string(width / 2)
        + "+300*sin(t/3)':y='" + std::to_string(height / 2) + "+200*cos(t/4)':shortest=1,drawbox=x="
        + std::to_string(width / 3) + ":y=" + std::to_string(height * 7 / 8)
        + ":w=" + std::to_string(width / 3) + ":h=60:color=black@0.6:t=fill[v]";
    std::vector<std::string> args{"ffmpeg",
                                  "-nostdin",
                                  "-y",
                                  "-i",
                                  source.string(),
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "color=white:s=32x32:r=30",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=880:sample_rate=48000",
                                  "-filter_complex",
                                  filter,
                                  "-map",
                                  "[v]",
                                  "-map",
                                  "2:a",
                                  "-shortest"};
    args.insert(args.end(), kestioX264.begin(), kestioX264.end());
    args.insert(args.end(),
                {"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
    args.push_back(out.string());
    return args;
}

std::vector<std::string>
ffmpegGif(const std::filesystem::path &source, int gifSeconds, const std::filesystem::path &out)
{
    return {"ffmpeg",
            "-nostdin",
            "-y",
            "-t",
            std::to_string(gifSeconds),
            "-i",
            source.string(),
            "-vf",
            "fps=15,scale=640:-2,split[a][b];[a]palettegen[p];[b][p]paletteuse",
            out.string()};
}

// CPU of x264 alone encoding a movie's decoded frames at Kestio's settings: the frames
// reach it through a pipe from a separate decoder, whose time is not counted.
double encoderFloor(const std::filesystem::path &movie, const std::filesystem::path &dir)
{
    const auto [w, h] = frameSize(movie);
    const auto fifo = dir / "frames.yuv";
    std::filesystem::remove(fifo);
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        return 0;
    }
    const auto start = Clock::now();
    int decoderErrors = -1;
    const pid_t decoder = spawn({"ffmpeg",
                                 "-nostdin",
                                 "-v",
                                 "error",
                                 "-y",
                                 "-i",
                                 movie.string(),
                                 "-f",
                                 "rawvideo",
                                 "-pix_fmt",
                                 "yuv420p",
                                 fifo.string()},
                                &decoderErrors);
    std::vector<std::string> encoder{"ffmpeg",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-s",
                                     std::to_string(w) + "x" + std::to_string(h),
                                     "-r",
                                     "30",
                                     "-i",
                                     fifo.string()};
    encoder.insert(encoder.end(), kestioX264.begin(), kestioX264.end());
    encoder.push_back((dir / "floor.mp4").string());
    const Usage encoded = run(encoder);
    if (decoder > 0) {
        finish(decoder, decoderErrors, start);
    }
    std::filesystem::remove(fifo);
    mustSucceed(encoded, "x264 alone");
    return encoded.cpu;
}

struct GifRow
{
    std::string name;
    std::filesystem::path take; // what Kestio exports
    std::filesystem::path log;
    bool effects = false;
    std::filesystem::path frames; // what ffmpeg makes its GIF from, and both are compared with
    int seconds = 5;
};

void gifRow(const GifRow &row, const std::filesystem::path &dir, int repeats)
{
    const auto kestio = dir / ("kestio-gif.gif");
    const auto ffmpeg = dir / ("ffmpeg-gif.gif");
    const Paired p = paired(kestioExport(row.take, row.log, kestio, row.effects, true, row.seconds),
                            ffmpegGif(row.frames, row.seconds, ffmpeg),
                            repeats,
                            "gif " + row.name);
    const double ks = static_cast<double>(std::filesystem::file_size(kestio));
    const double fs = static_cast<double>(std::filesystem::file_size(ffmpeg));
    bool ssimHeld = true;
    double ssim[2][2] = {};
    for (int r = 0; r < 2; ++r) {
        ssim[r][0] = ssimOf(kestio, row.frames, row.seconds, r == 1);
        ssim[r][1] = ssimOf(ffmpeg, row.frames, row.seconds, r == 1);
        ssimHeld = ssimHeld && ssim[r][0] >= ssim[r][1];
    }
    std::printf("gif %-22s size %6.0f / %6.0f KiB = %.2f (<= 1.0 %s); time %.2f / %.2f s = %.2f "
                "(<= 1.0 %s); SSIM YUV-scaled %.4f / %.4f, RGB-scaled %.4f / %.4f (>= %s)\n",
                row.name.c_str(),
                ks / 1024,
                fs / 1024,
                ks / fs,
                verdict(ks <= fs),
                p.wallA,
                p.wallB,
                p.wallA / p.wallB,
                verdict(p.wallA <= p.wallB),
                ssim[0][0],
                ssim[0][1],
                ssim[1][0],
                ssim[1][1],
                verdict(ssimHeld));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc > 1 && std::string(argv[1]) == "--export") {
        QGuiApplication app(argc, argv);
        try {
            return exportOnce(argc, argv);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "export failed: %s\n", e.what());
            return 1;
        }
    }
    std::filesystem::path footage;
    int repeats = 5;
    double pageSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--footage") {
            footage = argv[i + 1];
        } else if (option == "--repeats") {
            repeats = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--seconds") {
            pageSeconds = std::atof(argv[i + 1]);
        }
    }
    const auto dir = std::filesystem::temp_directory_path()
                     / ("kestio-bench-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (footage.empty()) {
        footage = dir / "footage";
    }
    const auto recorder =
        std::filesystem::path(KESTIO_SOURCE_DIR) / "bench" / "render" / "record-footage";
    mustSucceed(run({recorder.string(), footage.string(), std::to_string(pageSeconds)}),
                "recording the footage");
    const auto page = footage / "page-1920x1080.mp4";
    const auto pageLog = footage / "page-1920x1080.log";
    const auto term4k = footage / "term-3840x2160.mp4";
    const auto term4kLog = footage / "term-3840x2160.log";
    const auto termOdd = footage / "term-1365x767.mp4";
    const auto termOddLog = footage / "term-1365x767.log";
    if (failures > 0) {
        return 1;
    }
    std::printf("render bench: medians of %d paired runs, %u CPUs\n",
                repeats,
                std::thread::hardware_concurrency());

    // MP4 with effects, unpinned and pinned to 4 cores.
    const auto kestioMp4 = dir / "kestio.mp4";
    for (const bool pin : {false, true}) {
        auto k = kestioExport(page, pageLog, kestioMp4, true);
        auto f = ffmpegExport(page, 1920, 1080, dir / "ffmpeg.mp4");
        const Paired p =
            paired(pin ? pinned(k) : k, pin ? pinned(f) : f, repeats, "mp4 with effects");
        const double goal = pin ? 1.0 : 0.8;
        std::printf("mp4 page 1080p30 %s: wall %.2f / %.2f s = %.2f (<= %.1f %s); CPU %.1f / "
                    "%.1f s = %.2f\n",
                    pin ? "pinned to 4 cores" : "unpinned",
                    p.wallA,
                    p.wallB,
                    p.wallA / p.wallB,
                    goal,
                    verdict(p.wallA / p.wallB <= goal),
                    p.cpuA,
                    p.cpuB,
                    p.cpuA / p.cpuB);
        if (!pin) {
            std::vector<double> floors;
            for (int i = 0; i < std::min(repeats, 3); ++i) {
                floors.push_back(encoderFloor(kestioMp4, dir));
            }
            const double floor = median(floors);
            std::printf("mp4 page CPU against x264 alone on the composed frames: %.1f / %.1f s = "
                        "%.2f (<= 1.3 %s)\n",
                        p.cpuA,
                        floor,
                        p.cpuA / floor,
                        verdict(p.cpuA / floor <= 1.3));
        }
        std::fflush(stdout);
    }
    {
        std::vector<std::string> plain{"ffmpeg", "-nostdin", "-y", "-i", page.string()};
        plain.insert(plain.end(), kestioX264.begin(), kestioX264.end());
        plain.insert(plain.end(), {"-movflags", "+faststart", (dir / "ffmpeg-plain.mp4").string()});
        const Paired p = paired(kestioExport(page, pageLog, dir / "plain.mp4", false),
                                plain,
                                repeats,
                                "mp4 pass-through");
        const double s = ssimOf(dir / "plain.mp4", page, pageSeconds, true);
        std::printf("mp4 page pass-through: wall %.2f / %.2f s = %.2f; CPU %.1f / %.1f s = %.2f; "
                    "SSIM to the source %.4f (>= 0.999 %s)\n",
                    p.wallA,
                    p.wallB,
                    p.wallA / p.wallB,
                    p.cpuA,
                    p.cpuB,
                    p.cpuA / p.cpuB,
                    s,
                    verdict(s >= 0.999));
        std::fflush(stdout);
    }
    {
        const Paired p = paired(kestioExport(term4k, term4kLog, dir / "kestio-4k.mp4", true),
                                ffmpegExport(term4k, 3840, 2160, dir / "ffmpeg-4k.mp4"),
                                repeats,
                                "mp4 4K");
        const double memory = static_cast<double>(p.peakA) / static_cast<double>(p.peakB);
        std::printf("mp4 terminal 4K: wall %.2f / %.2f s = %.2f (<= 1.0 %s); peak %ld / %ld MiB "
                    "= %.2f (<= 1.2 %s)\n",
                    p.wallA,
                    p.wallB,
                    p.wallA / p.wallB,
                    verdict(p.wallA <= p.wallB),
                    p.peakA / 1024,
                    p.peakB / 1024,
                    memory,
                    verdict(memory <= 1.2));
        std::fflush(stdout);
    }

    // GIFs: the effects rows compare against Kestio's composed MP4 made above.
    for (const int length : {5, 15}) {
        gifRow({"page " + std::to_string(length) + " s", page, pageLog, false, page, length},
               dir,
               repeats);
        gifRow({"page effects " + std::to_string(length) + " s",
                page,
                pageLog,
                true,
                kestioMp4,
                length},
               dir,
               repeats);
    }
    gifRow({"terminal odd 5 s", termOdd, termOddLog, false, termOdd, 5}, dir, repeats);
    gifRow({"terminal 4K 5 s", term4k, term4kLog, false, term4k, 5}, dir, repeats);

    // The synthetic pattern, an extra row: every pixel moves in every frame.
    const auto pattern = dir / "pattern.mp4";
    mustSucceed(run(bench::testPatternCommand(pattern.string(), 6, false)),
                "making the test pattern");
    const auto emptyLog = dir / "empty.log";
    std::ofstream{emptyLog};
    gifRow({"test pattern 5 s", pattern, emptyLog, false, pattern, 5}, dir, repeats);

    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
