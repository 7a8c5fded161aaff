// The music library against the shell tools, side by side in one run:
// - import of a 50 MB WAV (copy, then the playable-audio check) against `cp` followed by
//   `ffprobe -v error -show_streams` of the copy (goal: ratio at most 1.1);
// - listing 1,000 tracks against `find Music -mindepth 2 -maxdepth 2 -type f | sort -V`
//   (goal: ratio at most 1.5).
//
//   kestio-bench-music [repetitions]

#include "BenchSupport.h"

#include <KestioLibraries/FileMusicLibrary.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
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
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                value.emplace(true);
            } else {
                value.emplace(co_await task);
            }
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
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

double best(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char pattern[] = "/tmp/kestio-bench-music-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path dir = pattern;
    int status = 0;
    try {
        // 273 s of 48 kHz stereo 16-bit PCM: 50 MB.
        const fs::path song = dir / "song.wav";
        if (kestio::bench::runQuietly({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=273",
                                       "-ac",
                                       "2",
                                       song.string()})
            != 0) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }

        FileMusicLibrary library(dir / "Kestio");
        std::vector<double> kestioImport;
        std::vector<double> shellImport;
        for (int i = 0; i < repetitions; ++i) {
            auto start = Clock::now();
            const MusicLibraryTrack track = wait(library.importTrack(song));
            kestioImport.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            fs::remove_all(track.url.parent_path());

            const fs::path copy = dir / "copy.wav";
            start = Clock::now();
            kestio::bench::runQuietly({"cp", song.string(), copy.string()});
            kestio::bench::runQuietly({"ffprobe", "-v", "error", "-show_streams", copy.string()});
            shellImport.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            fs::remove(copy);
        }
        std::printf("import 50 MB: kestio %.4f s, cp + ffprobe %.4f s, ratio %.2f (goal <= 1.1)\n",
                    best(kestioImport),
                    best(shellImport),
                    best(kestioImport) / best(shellImport));

        for (int i = 0; i < 1000; ++i) {
            char id[37];
            std::snprintf(id, sizeof id, "%08X-0000-4000-8000-%012X", i, i);
            fs::create_directories(library.music() / id);
            std::ofstream(library.music() / id / ("Track " + std::to_string(1000 - i) + ".mp3"))
                << "audio";
        }
        std::vector<double> kestioList;
        std::vector<double> shellList;
        const std::string findCommand =
            "find '" + library.music().string() + "' -mindepth 2 -maxdepth 2 -type f | sort -V";
        std::size_t listed = 0;
        for (int i = 0; i < repetitions * 4; ++i) {
            auto start = Clock::now();
            listed = wait(library.tracks()).size();
            kestioList.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            kestio::bench::runQuietly({"sh", "-c", findCommand});
            shellList.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf(
            "list %zu tracks: kestio %.4f s, find | sort -V %.4f s, ratio %.2f (goal <= 1.5)\n",
            listed,
            best(kestioList),
            best(shellList),
            best(kestioList) / best(shellList));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
