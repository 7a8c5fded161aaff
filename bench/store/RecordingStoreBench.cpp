// The recording store side by side with command-line tools doing the same reading, each
// printed with its ratio (Kestio's time over the reference's):
//   listing 1,000 recordings   against  cat */recording.json */edit.json | jq -c .
//   a 1080p poster             against  ffmpeg -ss 1 … -frames:v 1 -vf scale=640:640 … -f null -
//   importing a 1 GiB movie    against  cp plus ffprobe
// Goals: at most 1.0, 1.0 and 1.2.
#include <KestioLibraries/FileRecordingStore.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using kestio::FileRecordingStore;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int shell(const std::string &command)
{
    return std::system(("bash -c '" + command + "'").c_str());
}

template<typename T>
T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [](QCoro::Task<T> t,
                     std::optional<T> &r,
                     std::exception_ptr &e,
                     bool &d) -> QCoro::Task<void> {
        try {
            r.emplace(co_await t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    };
    runner(std::move(task), result, error, done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

// The best of a few runs, which hides a cold cache on the first.
template<typename Run>
double best(int runs, Run run)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        fastest = std::min(fastest, secondsSince(start));
    }
    return fastest;
}

void report(const char *what, double kestio, double reference, double goal)
{
    std::printf("%-28s kestio %8.3f s   reference %8.3f s   ratio %.2f (goal <= %.1f)\n",
                what,
                kestio,
                reference,
                kestio / reference,
                goal);
}

void makeMovie(const fs::path &path, const std::string &size, double seconds)
{
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size
                                + ":rate=30:duration=" + std::to_string(seconds)
                                + " -c:v libx264 -preset veryfast -pix_fmt yuv420p"
                                  " -movflags +faststart "
                                + path.string();
    if (shell(command) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        std::exit(1);
    }
}

void benchListing(const fs::path &root, const fs::path &movie)
{
    FileRecordingStore store(root);
    // 1,000 committed recordings through the store itself.
    for (int i = 0; i < 1000; ++i) {
        const kestio::RecordingDraft draft = store.begin(kestio::RecordingID(), std::nullopt);
        fs::create_hard_link(movie, draft.source);
        kestio::DemoTake take;
        take.duration = 2;
        kestio::EditDecisions edits;
        edits.zoomScale = 1 + i % 3;
        runToEnd(store.commit(draft, take, edits));
        store.rename(draft.id, "Recording " + std::to_string(i));
    }
    std::size_t listed = 0;
    const double kestio = best(5, [&] { listed = runToEnd(store.recordings()).size(); });
    const double reference = best(5, [&] {
        shell("cd " + store.recordingsFolder().string()
              + " && cat */recording.json */edit.json | jq -c . >/dev/null");
    });
    if (listed != 1000) {
        std::fprintf(stderr, "listed %zu of 1000\n", listed);
    }
    report("listing 1,000 recordings", kestio, reference, 1.0);
}

void benchPoster(const fs::path &root, const fs::path &movie)
{
    FileRecordingStore store(root);
    const kestio::RecordingDraft draft = store.begin(kestio::RecordingID(), std::nullopt);
    fs::copy_file(movie, draft.source);
    kestio::DemoTake take;
    take.duration = 4;
    runToEnd(store.commit(draft, take, kestio::EditDecisions::standard()));
    const auto summaries = runToEnd(store.recordings());
    const kestio::RecordingSummary summary = summaries.front();
    // A fresh store per run: the poster cache would answer the second.
    const double kestio = best(5, [&] {
        FileRecordingStore fresh(root);
        if (!runToEnd(fresh.thumbnail(summary))) {
            std::fprintf(stderr, "no poster\n");
        }
    });
    const double reference = best(5, [&] {
        shell("ffmpeg -v error -ss 1 -i " + draft.source.string()
              + " -frames:v 1 -vf scale=640:640:force_original_aspect_ratio=decrease -f null -");
    });
    report("1080p poster", kestio, reference, 1.0);
}

void benchImport(const fs::path &root, const fs::path &work)
{
    // A real movie followed by 1 GiB of non-zero bytes, which readers skip after the index.
    const fs::path big = work / "big.mp4";
    fs::copy_file(work / "poster.mp4", big);
    {
        std::ofstream out(big, std::ios::binary | std::ios::app);
        std::vector<char> block(1 << 20);
        std::mt19937 random(1);
        for (char &c : block) {
            c = static_cast<char>(random() | 1);
        }
        for (int i = 0; i < 1024; ++i) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ::sync();
    FileRecordingStore store(root);
    // Alternating runs, each copy removed before the next: neither side pays for the other's
    // dirty pages.
    double kestio = 1e300;
    double reference = 1e300;
    for (int run = 0; run < 3; ++run) {
        kestio = std::min(kestio, best(1, [&] {
                              const auto summary = runToEnd(store.importMovie(big));
                              fs::remove_all(store.recordingsFolder() / summary.id.folderName());
                          }));
        ::sync();
        reference = std::min(reference, best(1, [&] {
                                 shell("cp " + big.string() + " " + (work / "copy.mp4").string()
                                       + " && ffprobe -v error " + (work / "copy.mp4").string()
                                       + " && rm " + (work / "copy.mp4").string());
                             }));
        ::sync();
    }
    report("importing a 1 GiB movie", kestio, reference, 1.2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    char pattern[] = "/tmp/kestio-bench-store-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path work(pattern);
    ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    ::setenv("HOME", work.c_str(), 1);
    fs::create_directories(work / "data");

    makeMovie(work / "small.mp4", "320x240", 2);
    makeMovie(work / "poster.mp4", "1920x1080", 4);
    benchListing(work / "listing", work / "small.mp4");
    benchPoster(work / "poster", work / "poster.mp4");
    benchImport(work / "import", work);

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
