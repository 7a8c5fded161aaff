#pragma once

#include <cstdint>

namespace kestio {

// How one export shares the processor: the cores this process may run on (its CPU
// affinity, so a pinned or containerised run sizes itself) split between the source
// decoder, the compose workers and the H.264 encoder, so that together they fit instead
// of competing in the kernel's scheduler. Plain values, made on any thread.
struct ThreadBudget
{
    int cores = 1;
    int decoderThreads = 1;
    int composeWorkers = 1; // drawing and converting frames beside the encoder
    int encoderThreads = 1; // x264's frame threads

    // The CPUs in this thread's affinity mask; at least 1.
    static int availableCores();

    // Decoder threads for a source of this size: a 4K picture costs four 1080p ones to
    // decode, and a decoder that falls behind holds up every other stage.
    int decoderThreadsFor(int width, int height) const;

    static ThreadBudget forCores(int cores);
    static ThreadBudget forThisProcess() { return forCores(availableCores()); }
};

} // namespace kestio
