// The project commands against the shell tools, side by side in one run:
// - the source still at 20 times of a 60 s 1080p movie in the captured format against
//   `ffmpeg -ss T -i source.mp4 -frames:v 1 out.png` (goal: ratio at most 1.0), with the
//   PSNR of each still against ffmpeg's decode of the same frame (goal: at least 40 dB);
// - inspect of a recording with 200,000 samples and 5,000 subtitles against
//   `jq -c . evidence.json >/dev/null && jq -cS .decisions edit.json | sha256sum`
//   (goal: ratio at most 1.0).
//
//   kestio-bench-projects [repetitions]

#include "BenchSupport.h"

#include <KestioLibraries/FileRecordingStore.h>
#include <KestioLibraries/ProjectCommands.h>
#include <KestioLibraries/RecordingFrame.h>
#include <KestioRendering/ProjectOutput.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kestio;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

template<typename T>
T wait(QCoro::Task<T> task)
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// Peak signal to noise ratio of two RGB pictures of one size, in dB.
double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size() || x.isNull()) {
        return 0;
    }
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = static_cast<double>(p[i]) - static_cast<double>(q[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (static_cast<double>(x.width()) * x.height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void still(const fs::path &dir, const fs::path &movie, int repetitions)
{
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        times.push_back(1.3 + i * 2.9);
    }
    double kestio = 1e9;
    double reference = 1e9;
    std::vector<double> actual(times.size());
    for (int r = 0; r < repetitions; ++r) {
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        auto start = Clock::now();
        for (std::size_t i = 0; i < times.size(); ++i) {
            const ProjectOutput output(dir / "out" / ("k" + std::to_string(i) + ".png"),
                                       dir / "library");
            const RecordingFrame frame = RecordingFrame::readNow(movie, times[i]);
            frame.writeNow(output);
            actual[i] = frame.sourceTime;
        }
        kestio = std::min(kestio, seconds(start));
        start = Clock::now();
        for (std::size_t i = 0; i < times.size(); ++i) {
            kestio::bench::runQuietly(
                {"ffmpeg",
                 "-v",
                 "error",
                 "-y",
                 "-ss",
                 number(times[i]),
                 "-i",
                 movie.string(),
                 "-frames:v",
                 "1",
                 (dir / "out" / ("f" + std::to_string(i) + ".png")).string()});
        }
        reference = std::min(reference, seconds(start));
    }
    // ffmpeg's decode of exactly our frame: it keeps the first frame from half a frame
    // before that frame's start on.
    double worst = 99;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const fs::path ref = dir / "out" / ("r" + std::to_string(i) + ".png");
        kestio::bench::runQuietly({"ffmpeg",
                                   "-v",
                                   "error",
                                   "-y",
                                   "-ss",
                                   number(actual[i] - 1.0 / 60),
                                   "-i",
                                   movie.string(),
                                   "-frames:v",
                                   "1",
                                   ref.string()});
        const QImage ours(
            QString::fromStdString((dir / "out" / ("k" + std::to_string(i) + ".png")).string()));
        worst = std::min(worst, psnr(ours, QImage(QString::fromStdString(ref.string()))));
    }
    std::printf(
        "still x20 of 60 s 1080p: kestio %.3f s, ffmpeg -ss %.3f s, ratio %.2f (goal <= 1.0); "
        "lowest PSNR %.1f dB (goal >= 40)\n",
        kestio,
        reference,
        kestio / reference,
        worst);
}

void inspect(const fs::path &dir, const fs::path &movie, int repetitions)
{
    FileRecordingStore store(dir / "library");
    const RecordingDraft draft = store.begin(RecordingID(), std::nullopt);
    fs::copy_file(movie, draft.source);
    DemoTake take;
    take.url = draft.source;
    take.duration = 60;
    take.interactions.reserve(200000);
    for (int i = 0; i < 200000; ++i) {
        const double t = i * 0.0003;
        take.interactions.emplace_back(t,
                                       Point{std::fmod(i * 0.001, 1.0), std::fmod(i * 0.0007, 1.0)},
                                       i % 50 == 0 ? InteractionKind::Click : InteractionKind::Move,
                                       DemoCursorShape::Arrow);
    }
    EditDecisions edits = EditDecisions::standard();
    for (int i = 0; i < 5000; ++i) {
        edits.subtitles.emplace_back(Uuid::random(),
                                     TimeRange{i * 0.012, i * 0.012 + 0.01},
                                     "字幕 number " + std::to_string(i));
    }
    wait(store.commit(draft, take, edits));
    ProjectCommands commands(store, dir / "library", [](const RecordingID &) { return false; });
    const fs::path folder = draft.source.parent_path();
    const std::string shell = "jq -c . '" + (folder / "evidence.json").string()
                              + "' >/dev/null && jq -cS .decisions '"
                              + (folder / "edit.json").string() + "' | sha256sum";
    double kestio = 1e9;
    double reference = 1e9;
    std::size_t subtitles = 0;
    for (int r = 0; r < repetitions; ++r) {
        auto start = Clock::now();
        subtitles = wait(commands.inspect(draft.id)).subtitles.size();
        kestio = std::min(kestio, seconds(start));
        start = Clock::now();
        kestio::bench::runQuietly({"sh", "-c", shell});
        reference = std::min(reference, seconds(start));
    }
    std::printf("inspect, 200000 samples and %zu subtitles: kestio %.3f s, jq + sha256sum %.3f s, "
                "ratio %.2f (goal <= 1.0)\n",
                subtitles,
                kestio,
                reference,
                kestio / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/kestio-bench-projects-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path dir = pattern;
    int status = 0;
    try {
        // The captured format: H.264 4:2:0, BT.709 limited range, frames on a 1/60000 s grid.
        const fs::path movie = dir / "source.mp4";
        if (kestio::bench::runQuietly({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=s=1920x1080:r=30:d=60",
                                       "-c:v",
                                       "libx264",
                                       "-preset",
                                       "veryfast",
                                       "-pix_fmt",
                                       "yuv420p",
                                       "-g",
                                       "60",
                                       "-colorspace",
                                       "bt709",
                                       "-color_primaries",
                                       "bt709",
                                       "-color_trc",
                                       "bt709",
                                       "-color_range",
                                       "tv",
                                       "-video_track_timescale",
                                       "60000",
                                       movie.string()})
            != 0) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
        still(dir, movie, repetitions);
        inspect(dir, movie, repetitions);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
