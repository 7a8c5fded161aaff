#include "KestioMedia/ThreadBudget.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace kestio {

int ThreadBudget::availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

int ThreadBudget::decoderThreadsFor(int width, int height) const
{
    constexpr std::int64_t kFullHd = std::int64_t{1920} * 1080;
    const std::int64_t pixels = std::int64_t{std::max(width, 1)} * std::max(height, 1);
    const std::int64_t scaled = decoderThreads * ((pixels + kFullHd - 1) / kFullHd);
    return static_cast<int>(
        std::clamp<std::int64_t>(scaled, decoderThreads, std::max(decoderThreads, cores / 3)));
}

ThreadBudget ThreadBudget::forCores(int cores)
{
    ThreadBudget budget;
    budget.cores = std::max(cores, 1);
    // Decoding the source costs little beside drawing and encoding.
    budget.decoderThreads = budget.cores >= 8 ? 2 : 1;
    // Drawing a frame costs about two thirds of what x264 spends on it, so the workers get
    // two fifths of the cores. x264's frame threads wait on the rows of the frames they
    // refer to about half the time, so the encoder gets the cores the workers leave and
    // half of theirs: together they keep the cores busy without outnumbering them. More
    // than 16 frame threads only add latency and memory at these sizes.
    budget.composeWorkers = std::clamp((2 * budget.cores + 2) / 5, 1, 8);
    budget.encoderThreads = std::clamp(budget.cores - budget.composeWorkers / 2, 1, 16);
    return budget;
}

} // namespace kestio
