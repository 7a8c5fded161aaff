// The editor's preview against the ffmpeg command, in one run on a 1080p30 take (60 s
// unless given) with zooms and a tilt:
// - frame-exact seek latency, the median of 100 random frames (30 in a quick run), against
//   `ffmpeg -ss T -i source.mp4 -frames:v 1 -f null -` for the same frames and against the
//   floor: a warm in-process decoder that seeks to the key frame before the time and
//   decodes to the exact frame, without converting or composing;
// - the same frames as clicks on the picture: from the seek to the paint of the frame
//   in a PlayerView of a 960-pixel-wide well; single steps forward and back; a drag of 300
//   moves at 60 Hz, counting the frames composed and checking the last one painted;
// - playback (20 s, 6 s in a quick run): late frames and CPU of the player alone at the movie's
//   size and at the well's, of the player with the view in the well (the last two in
//   alternating halves), and of
//   `ffmpeg -re -i source.mp4 -t 20 -f null -`;
// - the memory the undo history gains over 1,000 commits on a take with 200,000
//   interaction samples, against the size of that take's "evidence.json";
// - the peak memory of the preview's sound mixed in one-second blocks for 1, 10 and 60 min
//   takes, beside what the whole mix would hold.
//
//   kestio-bench-preview [--quick] [take seconds] [playback seconds]
//
// The quick run (about a minute in a debug build; the sound without its 60 min take) is for
// checking the benchmark while working on it. Rows are printed as they are measured. A wait
// that does not end, or a run past its limit (3 min quick, else 10 min), fails with the step
// it was at instead of hanging.

#include "BenchSupport.h"

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Uuid.h>
#include <KestioMedia/AudioMixer.h>
#include <KestioMedia/FrameSource.h>
#include <KestioPresentation/PreviewPlayer.h>
#include <KestioRendering/MoviePlayer.h>
#include <KestioRendering/RenderedMovie.h>
#include <KestioViews/PlayerView.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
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

// The step being measured, named when the run fails.
std::atomic<const char *> g_step{"starting"};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "kestio-bench-preview: %s (at: %s)\n", what, g_step.load());
    std::fflush(stdout);
    std::_Exit(1);
}

// Ends the run loudly when it takes longer than `limit` seconds altogether.
void giveUpAfter(double limit)
{
    std::thread([limit] {
        std::this_thread::sleep_for(std::chrono::duration<double>(limit));
        std::fprintf(stderr, "kestio-bench-preview: no end after %.0f s", limit);
        fail("given up");
    }).detach();
}

// The waits sleep in the event loop: a wait that polled would count a core of its own into
// the CPU measured beside the player.

// The main thread's events until `done`; fails the run after `milliseconds`.
void waitFor(const std::function<bool()> &done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // Seek completions come from the worker without an event: look again every millisecond.
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.start(1);
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            fail("a wait did not end");
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void runFor(double seconds)
{
    if (seconds <= 0) {
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)),
                       Qt::PreciseTimer,
                       &loop,
                       &QEventLoop::quit);
    loop.exec();
}

// The editor's player interface over the media player, as the studio's adapter gives it,
// keeping the media player's counts in reach and noting when each frame was announced.
class BenchPlayer final : public PreviewPlayer
{
public:
    explicit BenchPlayer(const RenderedMovie &movie)
        : m_player(movie)
    {
        m_player.setOnFrame([this] {
            ++announced;
            announcedAt = Clock::now();
            for (const auto &[id, frame] : std::map(m_frames)) {
                frame();
            }
        });
    }

    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void seek(double seconds, std::function<void()> completion) override
    {
        m_player.seek(seconds, std::move(completion));
    }
    double currentTime() const override { return m_player.currentTime(); }
    QImage currentFrame() const override { return m_player.currentFrame(); }
    void setFrameSize(QSize devicePixels) override { m_player.setFrameSize(devicePixels); }
    Observer addPeriodicObserver(std::function<void()>) override { return 0; }
    Observer addEndObserver(std::function<void()>) override { return 0; }
    Observer addFrameObserver(std::function<void()> frame) override
    {
        m_frames.emplace(++m_last, std::move(frame));
        return m_last;
    }
    void removeObserver(Observer observer) override { m_frames.erase(observer); }

    MoviePlayer &media() { return m_player; }

    std::int64_t announced = 0;
    Clock::time_point announcedAt;

private:
    MoviePlayer m_player;
    std::map<Observer, std::function<void()>> m_frames;
    Observer m_last = 0;
};

// A PlayerView filling a well of 960 × 540, shown in its own window, over a player.
struct ShownWell
{
    QWidget window;
    kestio::PlayerView *view = nullptr;
    std::int64_t latePaints = 0;
    Clock::time_point paintedAt;

    explicit ShownWell(const std::shared_ptr<BenchPlayer> &player)
    {
        window.resize(960, 540);
        view = new kestio::PlayerView(&window);
        view->setGeometry(0, 0, 960, 540);
        window.show();
        view->setPlayer(player);
        QObject::connect(view, &kestio::PlayerView::framePainted, &window, [this, player] {
            paintedAt = Clock::now();
            if (paintedAt - player->announcedAt > std::chrono::duration<double>(1.0 / 30)) {
                ++latePaints;
            }
        });
    }

    // Seeks and waits for the paint of the frame; the seconds it took.
    double seekAndPaint(BenchPlayer &player, double time)
    {
        const std::int64_t painted = view->framesPainted();
        std::atomic<bool> done = false;
        const auto start = Clock::now();
        player.seek(time, [&done] { done = true; });
        waitFor([&] { return done.load() && view->framesPainted() > painted; });
        return seconds(paintedAt - start);
    }
};

struct Playback
{
    double cpu = 0;
    std::int64_t played = 0;
    std::int64_t late = 0;
};

// Plays from the start for `length` seconds and measures this process.
Playback play(BenchPlayer &player, double length)
{
    std::atomic<bool> ready = false;
    player.seek(0, [&ready] { ready = true; });
    waitFor([&] { return ready.load(); });
    runFor(0.2);
    rusage before{};
    rusage after{};
    const std::int64_t played = player.media().playedFrames();
    const std::int64_t late = player.media().lateFrames();
    getrusage(RUSAGE_SELF, &before);
    player.play();
    runFor(length);
    player.pause();
    getrusage(RUSAGE_SELF, &after);
    return {cpuSeconds(after) - cpuSeconds(before),
            player.media().playedFrames() - played,
            player.media().lateFrames() - late};
}

double percent(std::int64_t part, std::int64_t whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Each row as soon as it is measured, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto runStart = Clock::now();
    QApplication app(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool quick = std::erase(arguments, "--quick") > 0;
    const double duration = arguments.size() > 0 ? std::atof(arguments[0].c_str()) : 60;
    const double playSeconds = std::min(arguments.size() > 1 ? std::atof(arguments[1].c_str())
                                        : quick              ? 6.0
                                                             : 20.0,
                                        duration);
    const int seekCount = quick ? 30 : 100;
    giveUpAfter(quick ? 180 : 600);
    if (!(duration >= 2) || !(playSeconds > 0)) {
        fail("usage: kestio-bench-preview [--quick] [take seconds >= 2] [playback seconds]");
    }
    const auto dir = std::filesystem::temp_directory_path()
                     / ("kestio-bench-preview-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "source.mp4";
    g_step = "making the source movie";
    if (kestio::bench::runQuietly(
            kestio::bench::testPatternCommand(source.string(), duration, true))
        != 0) {
        fail("cannot make the source movie (ffmpeg with libx264 is needed)");
    }
    g_step = "building the edited movie";
    const DemoTake take = takeWithSamples(source, duration, static_cast<int>(duration * 10));
    const RenderedMovie movie =
        RenderedMovie::build(take, EditTimeline(take, benchDecisions(duration)));

    // Seeks: the same 100 random frames for all.
    std::mt19937 random(7);
    const auto frameCount = static_cast<int>(std::floor(duration * 30)) - 1;
    std::uniform_int_distribution<int> pick(0, frameCount);
    std::vector<int> frames(seekCount);
    for (int &k : frames) {
        k = pick(random);
    }
    g_step = "seeks of the player";
    std::vector<double> kestioSeeks;
    {
        MoviePlayer player(movie);
        for (const int k : frames) {
            std::atomic<bool> done = false;
            const auto start = Clock::now();
            player.seek(k / 30.0, [&done] { done = true; });
            waitFor([&] { return done.load(); });
            kestioSeeks.push_back(seconds(Clock::now() - start));
        }
    }
    g_step = "seeks of ffmpeg";
    std::vector<double> ffmpegSeeks;
    for (const int k : frames) {
        const auto start = Clock::now();
        if (kestio::bench::runQuietly({"ffmpeg",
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
                                       "-"})
            != 0) {
            fail("ffmpeg could not seek");
        }
        ffmpegSeeks.push_back(seconds(Clock::now() - start));
    }
    g_step = "seeks of the warm decoder";
    std::vector<double> floorSeeks;
    {
        FrameSource decoder(movie.asset, movie.effects.layout);
        if (!decoder.decodedOutputFrame(0)) {
            fail("the decoder gave no frame");
        }
        for (const int k : frames) {
            const auto start = Clock::now();
            if (!decoder.decodedOutputFrame(outputFrameTime(k))) {
                fail("the decoder gave no frame");
            }
            floorSeeks.push_back(seconds(Clock::now() - start));
        }
    }
    const double kestioSeek = median(kestioSeeks);
    const double ffmpegSeek = median(ffmpegSeeks);
    const double floorSeek = median(floorSeeks);
    std::printf("seek (median of %d frames): kestio %.1f ms, ffmpeg %.1f ms, ratio %.2f "
                "(goal <= 1.0); warm decoder %.1f ms, ratio %.2f\n",
                seekCount,
                kestioSeek * 1000,
                ffmpegSeek * 1000,
                kestioSeek / ffmpegSeek,
                floorSeek * 1000,
                kestioSeek / floorSeek);

    // The same frames through the view, then steps and a drag.
    {
        g_step = "clicks to the painted frame";
        auto player = std::make_shared<BenchPlayer>(movie);
        ShownWell well(player);
        well.seekAndPaint(*player, 0);
        if (player->currentFrame().width() != 960) {
            fail("the player does not compose at the well's size");
        }
        std::vector<double> clicks;
        for (const int k : frames) {
            clicks.push_back(well.seekAndPaint(*player, k / 30.0));
        }
        const double click = median(clicks);
        std::printf("click to painted frame in a 960 px well (median of %d): %.1f ms, ratio "
                    "%.2f to ffmpeg -ss, %.2f to the warm decoder (goal <= 1.2)\n",
                    seekCount,
                    click * 1000,
                    click / ffmpegSeek,
                    click / floorSeek);

        g_step = "single steps";
        std::vector<double> forward;
        std::vector<double> back;
        const std::size_t steps = std::min<std::size_t>(frames.size(), quick ? 10 : 30);
        for (std::size_t i = 0; i < steps; ++i) {
            const int k = std::clamp(frames[i], 1, frameCount - 1);
            well.seekAndPaint(*player, k / 30.0);
            forward.push_back(well.seekAndPaint(*player, (k + 1) / 30.0));
            back.push_back(well.seekAndPaint(*player, k / 30.0));
        }
        std::printf("step to painted frame (median of %zu): forward %.1f ms, ratio %.2f, back "
                    "%.1f ms, ratio %.2f to the warm decoder (goal <= 0.2)\n",
                    steps,
                    median(forward) * 1000,
                    median(forward) / floorSeek,
                    median(back) * 1000,
                    median(back) / floorSeek);

        g_step = "a drag";
        constexpr int kMoves = 300;
        const int first = std::min(frames[0], std::max(frameCount - 2 * kMoves, 0));
        well.seekAndPaint(*player, first / 30.0);
        const std::int64_t composedBefore = player->announced;
        std::atomic<int> completed = 0;
        double last = 0;
        const auto dragStart = Clock::now();
        for (int i = 1; i <= kMoves; ++i) {
            // Two frames a move, a sweep of 20 s of movie in 5 s.
            last = std::min(first + 2 * i, frameCount) / 30.0;
            player->seek(last, [&completed] { ++completed; });
            const auto due = dragStart
                             + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(i / 60.0));
            runFor(seconds(due - Clock::now()));
        }
        waitFor([&] { return completed.load() == kMoves; });
        runFor(0.2);
        const std::int64_t composed = player->announced - composedBefore;
        const bool lastShown = well.view->frame().cacheKey() == player->currentFrame().cacheKey()
                               && std::abs(player->currentTime() - last) < 1e-9;
        std::printf("drag of %d moves at 60 Hz: %lld frames composed (goal <= %d), the last "
                    "painted is the last asked: %s\n",
                    kMoves,
                    static_cast<long long>(composed),
                    kMoves,
                    lastShown ? "yes" : "NO");
    }

    // Playback.
    g_step = "playback of the player alone";
    Playback alone;
    Playback small;
    Playback shown;
    std::int64_t paints = 0;
    std::int64_t latePaints = 0;
    {
        BenchPlayer player(movie);
        alone = play(player, playSeconds);
    }
    // At the well's size without and with the view, in alternating halves (A B B A), so a
    // change of load on this shared machine falls on both.
    const auto add = [](Playback &sum, const Playback &part) {
        sum.cpu += part.cpu;
        sum.played += part.played;
        sum.late += part.late;
    };
    for (const bool withView : {false, true, true, false}) {
        if (!withView) {
            g_step = "playback of the player at the well's size";
            BenchPlayer player(movie);
            player.setFrameSize(QSize(960, 540));
            add(small, play(player, playSeconds / 2));
            continue;
        }
        g_step = "playback in the well";
        auto player = std::make_shared<BenchPlayer>(movie);
        ShownWell well(player);
        const std::int64_t paintedBefore = well.view->framesPainted();
        const std::int64_t lateBefore = well.latePaints;
        add(shown, play(*player, playSeconds / 2));
        paints += well.view->framesPainted() - paintedBefore;
        latePaints += well.latePaints - lateBefore;
    }
    g_step = "playback of ffmpeg -re";
    double ffmpegCpu = 0;
    if (kestio::bench::runQuietly({"ffmpeg",
                                   "-nostdin",
                                   "-re",
                                   "-i",
                                   source.string(),
                                   "-t",
                                   std::to_string(playSeconds),
                                   "-f",
                                   "null",
                                   "-"},
                                  &ffmpegCpu)
        != 0) {
        fail("ffmpeg could not play the source");
    }
    ffmpegCpu = std::max(ffmpegCpu, 1e-6);
    const auto row = [&](const char *name, const Playback &p) {
        std::printf("playback %.0f s, %s: %lld frames, %lld late (%.2f %%, goal <= 1 %%); CPU "
                    "%.2f s, ratio %.2f to ffmpeg -re (%.2f s)\n",
                    playSeconds,
                    name,
                    static_cast<long long>(p.played),
                    static_cast<long long>(p.late),
                    percent(p.late, p.played),
                    p.cpu,
                    p.cpu / ffmpegCpu,
                    ffmpegCpu);
    };
    row("player alone at 1920 px", alone);
    row("player alone at 960 px", small);
    row("player and view in a 960 px well (goal <= 2.5)", shown);
    std::printf("the view's share: +%.1f %% CPU over the player alone at 960 px (goal <= 10 %%), "
                "%lld of %lld paints more than a frame after the frame (%.2f %%, goal <= 1 %%)\n",
                100.0 * (shown.cpu - small.cpu) / std::max(small.cpu, 1e-6),
                static_cast<long long>(latePaints),
                static_cast<long long>(paints),
                percent(latePaints, paints));

    g_step = "the undo history";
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
    g_step = "the preview's sound";
    // The preview's sound, one second at a time, against the whole mix held at once.
    for (const int minutes : {1, 10, 60}) {
        if (quick && minutes == 60) {
            break;
        }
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
    std::printf("the run took %.0f s\n", seconds(Clock::now() - runStart));
    return 0;
}
