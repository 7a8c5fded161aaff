// Export against the ffmpeg command, side by side in one run:
// - MP4: a 1080p30 take (60 s unless given) with zooms, a tilt, captions and click sounds,
//   against `ffmpeg` with a comparable scale/pad/overlay chain at the same x264 settings
//   (CRF 18, preset medium, AAC, faststart): both wall times, the ratio, peak memories.
// - GIF: 15 s at the 640 long edge against fps/scale/palettegen/paletteuse: times, file
//   sizes and SSIM against the source frames (ffmpeg's ssim filter).
//
//   kestio-bench-render [seconds]

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Uuid.h>
#include <KestioRendering/MovieAssembly.h>
#include <KestioRendering/RenderedMovie.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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

// Runs a program with its standard error captured into `errors`; returns the exit code and
// sets `peakKilobytes` to the child's own peak resident size.
int run(const std::vector<std::string> &arguments,
        std::string *errors = nullptr,
        long *peakKilobytes = nullptr)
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
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (peakKilobytes != nullptr) {
        *peakKilobytes = usage.ru_maxrss;
    }
    if (errors != nullptr) {
        *errors = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// This process's peak resident size so far (VmHWM).
long ownPeakKilobytes()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    long kilobytes = 0;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kilobytes;
}

// SSIM of a GIF against the source's first 15 s at 15 fps and 640 × 360. The reference is
// scaled either as ffmpeg's GIF chain does (in YUV, then to RGB) or in RGB at full size
// (as Kestio composes); the two favour their own chain, so both are printed.
double
ssimOf(const std::filesystem::path &gif, const std::filesystem::path &source, bool rgbReference)
{
    const std::string reference =
        rgbReference ? "[1:v]trim=duration=15,fps=15,format=rgb24,scale=640:360:flags=lanczos[r];"
                     : "[1:v]trim=duration=15,fps=15,scale=640:360,format=rgb24[r];";
    std::string errors;
    run({"ffmpeg",
         "-nostdin",
         "-i",
         gif.string(),
         "-i",
         source.string(),
         "-lavfi",
         reference + "[0:v]fps=15,format=rgb24[g];[g][r]ssim",
         "-f",
         "null",
         "-"},
        &errors);
    const auto at = errors.rfind("All:");
    return at == std::string::npos ? 0 : std::atof(errors.c_str() + at + 4);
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
                                TimeRange{duration / 2 + 4, duration / 2 + 8},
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

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const double duration = argc > 1 ? std::atof(argv[1]) : 60;
    const auto dir = std::filesystem::temp_directory_path()
                     / ("kestio-bench-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "source.mp4";
    const std::string length = std::to_string(duration);
    if (run({"ffmpeg",
             "-nostdin",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "testsrc2=s=1920x1080:r=30:d=" + length,
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=48000:duration=" + length,
             "-c:v",
             "libx264",
             "-preset",
             "veryfast",
             "-crf",
             "20",
             "-pix_fmt",
             "yuv420p",
             "-c:a",
             "aac",
             source.string()})
        != 0) {
        std::fprintf(stderr, "cannot make the source movie\n");
        return 1;
    }

    DemoTake take;
    take.url = source;
    take.duration = duration;
    for (double t = 0.5; t < duration; t += 0.5) {
        const double x = 0.5 + 0.3 * std::sin(t / 3);
        const double y = 0.5 + 0.3 * std::cos(t / 4);
        const bool click = static_cast<int>(t * 2) % 4 == 0;
        take.interactions.emplace_back(t,
                                       Point{x, y},
                                       click ? InteractionKind::Click : InteractionKind::Move,
                                       DemoCursorShape::Arrow);
    }
    for (double t = 1; t < duration; t += 3) {
        take.cues.push_back({t, "⌘K"});
    }
    const EditTimeline timeline(take, benchDecisions(duration));

    // The reference runs first, while this process is small: a spawned child starts its
    // peak-memory count from its parent's.
    const auto ffmpegStart = Clock::now();
    long ffmpegPeak = 0;
    run({"ffmpeg",
         "-nostdin",
         "-y",
         "-i",
         source.string(),
         "-f",
         "lavfi",
         "-i",
         "color=white:s=32x32:r=30",
         "-filter_complex",
         "[0:v]scale=1536:864[s];[s]pad=1920:1080:192:108:color=0x5a3c8c[p];"
         "[p][1:v]overlay=x='900+300*sin(t/3)':y='500+200*cos(t/4)':shortest=1,"
         "drawbox=x=660:y=940:w=600:h=60:color=black@0.6:t=fill[v]",
         "-map",
         "[v]",
         "-map",
         "0:a",
         "-c:v",
         "libx264",
         "-crf",
         "18",
         "-preset",
         "medium",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "aac",
         "-movflags",
         "+faststart",
         (dir / "ffmpeg.mp4").string()},
        nullptr,
        &ffmpegPeak);
    const double ffmpegTime = seconds(Clock::now() - ffmpegStart);
    const auto kestioStart = Clock::now();
    const RenderedMovie movie = RenderedMovie::build(take, timeline);
    movie.exportMovie(dir / "kestio.mp4", ExportClarity::Original, GIFPreviewDuration::Fifteen);
    const double kestioTime = seconds(Clock::now() - kestioStart);
    const long kestioPeak = ownPeakKilobytes();

    std::printf("mp4 %.0f s 1080p30: kestio %.2f s (peak %ld MiB), ffmpeg %.2f s (peak %ld MiB), "
                "ratio %.2f (goal <= 1.0)\n",
                duration,
                kestioTime,
                kestioPeak / 1024,
                ffmpegTime,
                ffmpegPeak / 1024,
                kestioTime / ffmpegTime);

    // The GIF compares quantization alone: the frames are the source's, scaled.
    const MovieAssembly plain = MovieAssembly::assemble(source,
                                                        {{0, duration, 0, duration, 1}},
                                                        0,
                                                        std::nullopt,
                                                        std::nullopt);
    RenderedMovie gifMovie;
    gifMovie.videoWidth = 1920;
    gifMovie.videoHeight = 1080;
    gifMovie.sourceURL = source;
    gifMovie.asset = plain.asset;
    gifMovie.effects = {1920, 1080, PixelLayout::Rgba, [](const VideoFrame &f, Ticks) {
                            return f;
                        }};
    // The same pipeline with the frames passed through: the cost of composing, apart.
    const auto plainStart = Clock::now();
    gifMovie.exportMovie(dir / "plain.mp4", ExportClarity::Original, GIFPreviewDuration::Fifteen);
    std::printf("mp4 without composition: kestio %.2f s (ratio %.2f to the ffmpeg command)\n",
                seconds(Clock::now() - plainStart),
                seconds(Clock::now() - plainStart) / ffmpegTime);
    const auto gifStart = Clock::now();
    gifMovie.exportMovie(dir / "kestio.gif",
                         ExportClarity::LongEdge640,
                         GIFPreviewDuration::Fifteen);
    const double kestioGif = seconds(Clock::now() - gifStart);
    const auto ffGifStart = Clock::now();
    run({"ffmpeg",
         "-nostdin",
         "-y",
         "-t",
         "15",
         "-i",
         source.string(),
         "-vf",
         "fps=15,scale=640:-2,split[a][b];[a]palettegen[p];[b][p]paletteuse",
         (dir / "ffmpeg.gif").string()});
    const double ffmpegGif = seconds(Clock::now() - ffGifStart);
    const auto kestioSize = std::filesystem::file_size(dir / "kestio.gif");
    const auto ffmpegSize = std::filesystem::file_size(dir / "ffmpeg.gif");
    for (const bool rgbReference : {false, true}) {
        const double kestioSsim = ssimOf(dir / "kestio.gif", source, rgbReference);
        const double ffmpegSsim = ssimOf(dir / "ffmpeg.gif", source, rgbReference);
        std::printf(
            "gif 15 s 640 (%s reference): kestio %.2f s %ju KiB SSIM %.4f, ffmpeg %.2f s %ju KiB "
            "SSIM %.4f; time ratio %.2f, size ratio %.2f, SSIM difference %+.4f "
            "(goal >= 0 at size ratio <= 1)\n",
            rgbReference ? "RGB-scaled" : "YUV-scaled",
            kestioGif,
            static_cast<std::uintmax_t>(kestioSize / 1024),
            kestioSsim,
            ffmpegGif,
            static_cast<std::uintmax_t>(ffmpegSize / 1024),
            ffmpegSsim,
            kestioGif / ffmpegGif,
            static_cast<double>(kestioSize) / static_cast<double>(ffmpegSize),
            kestioSsim - ffmpegSsim);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
