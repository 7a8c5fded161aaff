// One hour of synthesized sound with 20,000 click and typing cues written as the movie's
// sound track file: time and peak memory, beside sox writing an hour of white noise.

#include <KestioDomain/Soundtrack.h>
#include <KestioRendering/SoundtrackFile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace {

constexpr double kSeconds = 3600;
constexpr int kCues = 20000;

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    using namespace kestio;
    Soundtrack soundtrack{kSeconds, {}};
    for (int i = 0; i < kCues; ++i) {
        const double time = kSeconds * i / kCues + 0.013 * (i % 7);
        const int kind = i % 4;
        soundtrack.cues.push_back(kind == 0   ? SoundCue::click(ClickSound::Crisp, time)
                                  : kind == 1 ? SoundCue::click(ClickSound::Deep, time)
                                  : kind == 2 ? SoundCue::typing(TypingSound::Mechanical, time)
                                              : SoundCue::typing(TypingSound::Soft, time));
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path();

    const long before = peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    {
        const auto file = SoundtrackFile::record(soundtrack, {}, folder);
        std::printf("kestio: %s, %ju bytes\n",
                    file->url().filename().c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file->url())));
    }
    const double ours = secondsSince(start);
    const long after = peakKilobytes();

    const std::string reference = (folder / "kestio-bench-sox.wav").string();
    const auto soxStart = std::chrono::steady_clock::now();
    const int status = std::system(
        ("sox -n -r 44100 -c 1 -b 16 '" + reference + "' synth 3600 whitenoise").c_str());
    const double sox = secondsSince(soxStart);
    std::filesystem::remove(reference);

    std::printf("kestio: %.2f s for %d cues over %.0f s of sound; peak memory grew by %ld KiB "
                "(one block is %d KiB of floats)\n",
                ours,
                kCues,
                kSeconds,
                after - before,
                44100 * 4 / 1024);
    if (status == 0) {
        std::printf("sox whitenoise: %.2f s; ratio kestio/sox = %.2f\n", sox, ours / sox);
    } else {
        std::printf("sox not available; no ratio\n");
    }
    return 0;
}
