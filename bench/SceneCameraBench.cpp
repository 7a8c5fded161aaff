// The automatic camera and the projection of one output frame, on takes of one minute, ten
// minutes and one hour (the hour holds about 100,000 interaction samples). Each frame is
// reported against the 33 ms frame budget (how many frames fit in one); the cost may grow
// only with the logarithmic lookups as the take grows.

#include <KestioDomain/SceneProjection.h>
#include <KestioDomain/SceneTrack.h>
#include <KestioDomain/Uuid.h>

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace kestio;

constexpr double kFrameBudgetSeconds = 1.0 / 30;

// Pointer moves at 25 per second with a click, typing with a caret or a drag every few
// seconds, and a tilted zoom every minute.
struct SyntheticTake
{
    std::vector<InteractionSample> samples;
    std::vector<ZoomSegment> zooms;
};

SyntheticTake makeTake(double seconds)
{
    SyntheticTake take;
    const int steps = static_cast<int>(seconds * 25);
    take.samples.reserve(static_cast<std::size_t>(steps) + static_cast<std::size_t>(steps / 10));
    for (int i = 0; i < steps; ++i) {
        const double t = i / 25.0;
        const Point p{0.5 + 0.4 * std::sin(t * 0.37), 0.5 + 0.4 * std::cos(t * 0.23)};
        take.samples.emplace_back(t, p, InteractionKind::Move, DemoCursorShape::Arrow);
        switch (i % 100) {
        case 10:
            take.samples.emplace_back(t, p, InteractionKind::Click, DemoCursorShape::Hand);
            break;
        case 12:
            take.samples.emplace_back(t, p, InteractionKind::Release, DemoCursorShape::Hand);
            break;
        case 40:
        case 45:
        case 50:
            take.samples.emplace_back(t,
                                      p,
                                      InteractionKind::Typing,
                                      DemoCursorShape::IBeam,
                                      std::nullopt,
                                      Point{p.x * 0.9, p.y * 0.9});
            break;
        case 70:
        case 72:
        case 74:
            take.samples.emplace_back(t, p, InteractionKind::Drag, DemoCursorShape::Arrow);
            break;
        case 76:
            take.samples.emplace_back(t, p, InteractionKind::Release, DemoCursorShape::Arrow);
            break;
        default:
            break;
        }
    }
    for (double start = 20; start + 8 < seconds; start += 60) {
        take.zooms.emplace_back(Uuid::random(),
                                TimeRange{start, start + 8},
                                ZoomPosition::followCursor(),
                                std::nullopt,
                                ZoomRotation(-12, 18, 0));
    }
    return take;
}

void cameraAndProjectionPerFrame(benchmark::State &state)
{
    const double seconds = static_cast<double>(state.range(0));
    const SyntheticTake take = makeTake(seconds);
    const SceneTrack::Events events(take.samples);
    const SceneTrack track = events.track({0, seconds}, take.zooms);
    MovieAppearance appearance;
    appearance.background = MovieBackground::purple();
    const Size canvas{1920, 1080};

    long frame = 0;
    const long frames = static_cast<long>(seconds * 30);
    for (auto _ : state) {
        const double t = static_cast<double>(frame) / 30;
        const SceneProjection projection =
            track.projection(t, appearance, 1.8, BrowserFraming::original(), canvas);
        benchmark::DoNotOptimize(projection.warpCorners());
        frame = (frame + 7919) % frames;
    }
    state.counters["samples"] = static_cast<double>(take.samples.size());
    // How many frames' camera and projection fit in one 33 ms frame budget.
    state.counters["per_33ms_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudgetSeconds,
                           benchmark::Counter::kIsRate);
}

BENCHMARK(cameraAndProjectionPerFrame)->Arg(60)->Arg(600)->Arg(3600)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
