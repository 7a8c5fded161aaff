// Rebuilding a timeline with 1,000 deletions and 100 speed sections, one deletion on it, and
// reading and applying a maximal (262,144-byte) agent edit batch; the batch is then parsed by
// `jq -c .` from a file and the ratio of the two times is printed.
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/SourceEditBatch.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr double kTakeSeconds = 3600;
constexpr std::size_t kBatchLimit = 262144;

kestio::DemoTake hourTake()
{
    kestio::DemoTake take;
    take.url = "/tmp/kestio-bench/movie.mp4";
    take.duration = kTakeSeconds;
    return take;
}

kestio::EditDecisions busyDecisions()
{
    kestio::EditDecisions decisions = kestio::EditDecisions::standard();
    for (int i = 0; i < 1000; ++i) {
        const double start = i * 3.6 + 1;
        decisions.deletions.push_back({start, start + 0.5});
    }
    std::vector<kestio::SpeedSection> sections;
    for (int i = 0; i < 100; ++i) {
        sections.push_back({i * 36.0 + 0.25, kestio::kAllPlaybackSpeeds[i % 9]});
    }
    decisions.speedSections = sections;
    return decisions;
}

// Cuts, zooms and subtitles, in that rotation, until the next operation would pass the limit.
std::string maximalBatch()
{
    std::string text = "{\"operations\":[";
    for (int i = 0;; ++i) {
        const double from = i * 0.5;
        std::string op;
        const std::string range =
            "\"from\":" + std::to_string(from) + ",\"to\":" + std::to_string(from + 0.25);
        switch (i % 3) {
        case 0:
            op = "{\"type\":\"cut\"," + range + "}";
            break;
        case 1:
            op = "{\"type\":\"zoom\"," + range
                 + ",\"position\":\"fixed\",\"x\":0.25,\"y\":0.75,\"scale\":2}";
            break;
        default:
            op =
                "{\"type\":\"subtitle\"," + range + ",\"text\":\"Step " + std::to_string(i) + "\"}";
            break;
        }
        if (text.size() + op.size() + 3 > kBatchLimit || from + 0.25 > kTakeSeconds) {
            break;
        }
        text += (i == 0 ? "" : ",") + op;
    }
    text += "]}";
    return text;
}

void rebuildTimeline(benchmark::State &state)
{
    const kestio::DemoTake take = hourTake();
    const kestio::EditDecisions decisions = busyDecisions();
    for (auto _ : state) {
        kestio::EditTimeline timeline(take, decisions);
        benchmark::DoNotOptimize(timeline.segments().data());
    }
}
BENCHMARK(rebuildTimeline)->Unit(benchmark::kMicrosecond);

void deleteOnBusyTimeline(benchmark::State &state)
{
    const kestio::EditTimeline original(hourTake(), busyDecisions());
    for (auto _ : state) {
        kestio::EditTimeline timeline = original;
        timeline.deleteOutputRange({100, 101});
        benchmark::DoNotOptimize(timeline.segments().data());
    }
}
BENCHMARK(deleteOnBusyTimeline)->Unit(benchmark::kMicrosecond);

void applyMaximalBatch(benchmark::State &state)
{
    const std::string text = maximalBatch();
    const kestio::EditDecisions decisions = kestio::EditDecisions::standard();
    for (auto _ : state) {
        const kestio::EditDecisions result =
            kestio::SourceEditBatch::fromJsonText(text).applying(decisions, kTakeSeconds);
        benchmark::DoNotOptimize(result.zoomSegments.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(applyMaximalBatch)->Unit(benchmark::kMillisecond);

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

int compareWithJq()
{
    const std::string text = maximalBatch();
    const auto path = std::filesystem::temp_directory_path() / "kestio-bench-edit-batch.json";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    constexpr int kRuns = 20;
    const kestio::EditDecisions decisions = kestio::EditDecisions::standard();
    const auto start = std::chrono::steady_clock::now();
    std::size_t zooms = 0;
    for (int i = 0; i < kRuns; ++i) {
        zooms += kestio::SourceEditBatch::fromJsonText(text)
                     .applying(decisions, kTakeSeconds)
                     .zoomSegments.size();
    }
    const double ours = seconds(std::chrono::steady_clock::now() - start) / kRuns;

    const std::string command = "jq -c . '" + path.string() + "' > /dev/null";
    const auto jqStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "jq failed\n");
            std::filesystem::remove(path);
            return 1;
        }
    }
    const double theirs = seconds(std::chrono::steady_clock::now() - jqStart) / kRuns;
    std::filesystem::remove(path);
    std::printf("edit batch: %zu bytes, %zu zooms added\n", text.size(), zooms / kRuns);
    std::printf("kestio read and apply %.3f ms, jq -c . %.3f ms\n", ours * 1e3, theirs * 1e3);
    std::printf("ratio kestio/jq: %.2f\n", ours / theirs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return compareWithJq();
}
