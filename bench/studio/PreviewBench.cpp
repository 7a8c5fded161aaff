// The editor's preview against the ffmpeg command, in one run on a 1080p30 take (60 s
// unless given) with zooms and a tilt:
// - frame-exact seek latency, the median of 100 random frames, against
//   `ffmpeg -ss T -i source.mp4 -frames:v 1 -f null -` for the same frames;
// - 20 s of playback: late frames and the CPU it took, beside the CPU of
//   `ffmpeg -re -i export.mp4 -t 20 -f null -`;
// - the memory the undo history gains over 1,000 commits on a take with 200,000
//   interaction samples, against the size of that take's "evidence.json";
// - the peak memory of the preview's sound mixed in one-second blocks for 1, 10 and 60 min
//   takes, beside what the whole mix would hold.
//
//   kestio-bench-preview [seconds]

#include "BenchSupport.h"

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Uuid.h>
#include <KestioMedia/AudioMixer.h>
#include <KestioRendering/MoviePlayer.h>
#include <KestioRendering/RenderedMovie.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace kestio;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(const rusage &usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKilobytes()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    long kilobytes = 0;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kilobytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

EditDecisions benchDecisions(double duration)
{
    EditDecisions d = EditDecisions::initial(false);
    for (double t = 2; t + 3 < duration; t += 10) {
        d.zoomSegments.emplace_back(Uuid::random(), TimeRange{t, t + 3});
    }
    d.zoomSegments.emplace_back(Uuid::random(),
                                TimeRange{duration / 2 + 4, duration / 2 + 8},
                                ZoomPosition::followCursor(),
                                2.0,
                                ZoomRotation(8, -14, 0));
    return d;
}

DemoTake takeWithSamples(const std::filesystem::path &url, double duration, int samples)
{
    DemoTake take;
    take.url = url;
    take.duration = duration;
    for (int i = 0; i < samples; ++i) {
        const double t = duration * i / samples;
        take.interactions.emplace_back(t,
                                       Point{0.5 + 0.3 * std::sin(t / 3), 0.5 + 0.3 * std::cos(t)},
                                       i % 50 == 0 ? InteractionKind::Click : InteractionKind::Move,
                                       DemoCursorShape::Arrow);
    }
    return take;
}

bool runUntil(const std::atomic<bool> &done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done.load()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const double duration = argc > 1 ? std::atof(argv[1]) : 60;
    const auto dir = std::filesystem::temp_directory_path()
                     / ("kestio-bench-preview-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "source.mp4";
    if (kestio::bench::runQuietly(
            kestio::bench::testPatternCommand(source.string(), duration, true))
        != 0) {
        std::fprintf(stderr, "cannot make the source movie\n");
        return 1;
    }
    const DemoTake take = takeWithSamples(source, duration, static_cast<int>(duration * 10));
    const RenderedMovie movie =
        RenderedMovie::build(take, EditTimeline(take, benchDecisions(duration)));

    // Seeks: the same 100 random frames for both.
    std::mt19937 random(7);
    const auto frameCount = static_cast<int>(std::floor(duration * 30)) - 1;
    std::uniform_int_distribution<int> pick(0, frameCount);
    std::vector<int> frames(100);
    for (int &k : frames) {
        k = pick(random);
    }
    std::vector<double> kestioSeeks;
    {
        MoviePlayer player(movie);
        for (const int k : frames) {
            std::atomic<bool> done = false;
            const auto start = Clock::now();
            player.seek(k / 30.0, [&done] { done = true; });
            runUntil(done, 10000);
            kestioSeeks.push_back(seconds(Clock::now() - start));
        }
    }
    std::vector<double> ffmpegSeeks;
    for (const int k : frames) {
        const auto start = Clock::now();
        kestio::bench::runQuietly({"ffmpeg",
                                   "-nostdin",
                                   "-v",
                                   "error",
                                   "-ss",
                                   std::to_string(k / 30.0),
                                   "-i",
                                   source.string(),
                                   "-frames:v",
                                   "1",
                                   "-f",
                                   "null",
                                   "-"});
        ffmpegSeeks.push_back(seconds(Clock::now() - start));
    }
    const double kestioSeek = median(kestioSeeks);
    const double ffmpegSeek = median(ffmpegSeeks);
    std::printf("seek (median of 100 frames): kestio %.1f ms, ffmpeg %.1f ms, ratio %.2f "
                "(goal <= 1.0)\n",
                kestioSeek * 1000,
                ffmpegSeek * 1000,
                kestioSeek / ffmpegSeek);

    // Playback.
    const double playSeconds = std::min(20.0, duration);
    rusage before{};
    rusage after{};
    std::int64_t played = 0;
    std::int64_t late = 0;
    {
        MoviePlayer player(movie);
        std::atomic<bool> ready = false;
        player.seek(0, [&ready] { ready = true; });
        runUntil(ready, 10000);
        getrusage(RUSAGE_SELF, &before);
        player.play();
        std::atomic<bool> never = false;
        runUntil(never, static_cast<int>(playSeconds * 1000));
        player.pause();
        getrusage(RUSAGE_SELF, &after);
        played = player.playedFrames();
        late = player.lateFrames();
    }
    const auto exported = dir / "export.mp4";
    movie.exportMovie(exported, ExportClarity::Original, GIFPreviewDuration::Five);
    double ffmpegCpu = 0;
    kestio::bench::runQuietly({"ffmpeg",
                               "-nostdin",
                               "-re",
                               "-i",
                               exported.string(),
                               "-t",
                               std::to_string(playSeconds),
                               "-f",
                               "null",
                               "-"},
                              &ffmpegCpu);
    std::printf("playback %.0f s: %lld frames, %lld late (%.2f %%, goal <= 1 %%); CPU kestio "
                "%.2f s, ffmpeg -re %.2f s, ratio %.2f\n",
                playSeconds,
                static_cast<long long>(played),
                static_cast<long long>(late),
                played > 0 ? 100.0 * static_cast<double>(late) / static_cast<double>(played) : 0,
                cpuSeconds(after) - cpuSeconds(before),
                ffmpegCpu,
                (cpuSeconds(after) - cpuSeconds(before)) / std::max(ffmpegCpu, 1e-6));

    // The undo history: one whole timeline per commit, as the controller keeps it.
    {
        const DemoTake large = takeWithSamples(source, duration, 200000);
        const std::size_t evidenceBytes = toJson(large.evidence()).dump().size();
        EditTimeline current(large, benchDecisions(duration));
        std::vector<EditTimeline> history;
        history.reserve(1000);
        const long start = residentKilobytes();
        for (int i = 0; i < 1000; ++i) {
            history.push_back(current);
            current.setZoomScale(1 + (i % 30) / 10.0);
        }
        const long grown = residentKilobytes() - start;
        std::printf("undo history, 1,000 commits, 200,000 samples: +%ld MiB, evidence.json %zu "
                    "MiB, ratio %.2f (goal < 1.0)\n",
                    grown / 1024,
                    evidenceBytes / (1024 * 1024),
                    static_cast<double>(grown) * 1024 / static_cast<double>(evidenceBytes));
    }
    // The preview's sound, one second at a time, against the whole mix held at once.
    for (const int minutes : {1, 10, 60}) {
        const auto tone = dir / ("tone-" + std::to_string(minutes) + ".m4a");
        const std::string toneLength = std::to_string(minutes * 60);
        if (kestio::bench::runQuietly(
                {"ffmpeg",
                 "-nostdin",
                 "-y",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:sample_rate=48000:duration=" + toneLength,
                 "-ac",
                 "2",
                 "-c:a",
                 "aac",
                 tone.string()})
            != 0) {
            continue;
        }
        const Ticks toneTicks = static_cast<Ticks>(minutes) * 60 * kTicksPerSecond;
        const std::vector<AudioInput> inputs = {
            {tone, 0, {{{0, toneTicks}, {0, toneTicks}}}, 1.0, 2}};
        const long base = residentKilobytes();
        long peak = base;
        const auto start = Clock::now();
        for (Ticks t = 0; t < toneTicks; t += kTicksPerSecond) {
            const MixedAudio block =
                mixAudioRange(inputs, {t, std::min(t + kTicksPerSecond, toneTicks)});
            peak = std::max(peak, residentKilobytes());
        }
        const double wholeMiB = static_cast<double>(sampleIndex(toneTicks, kMixSampleRate))
                                * kMixChannels * sizeof(float) / (1024.0 * 1024.0);
        std::printf("sound of a %d min take in 1 s blocks: peak +%ld MiB (the whole mix would "
                    "hold %.0f MiB), %.2f s to mix\n",
                    minutes,
                    (peak - base) / 1024,
                    wholeMiB,
                    seconds(Clock::now() - start));
    }

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
