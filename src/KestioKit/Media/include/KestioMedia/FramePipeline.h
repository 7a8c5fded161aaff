#pragma once

#include <KestioMedia/VideoFrame.h>

#include <any>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace kestio {

// Runs frames 0…count−1 through three stages: `fetch` in order on one thread (decoding),
// `compose` on a pool of workers in any order (it must only read shared state), and
// `deliver` in order on the calling thread (encoding). At most `maxInFlight` frames exist
// at once, so memory stays bounded however long the movie; framesWithin() sizes that
// count from bytes, so a large picture holds fewer frames. Stops between frames when stop
// is requested; the first exception of any stage stops the rest and is rethrown.
// Owns its threads for the duration of run().
class FramePipeline
{
public:
    using Fetch = std::function<VideoFrame(std::int64_t index)>;
    using Compose = std::function<VideoFrame(std::int64_t index, VideoFrame source)>;
    using Deliver = std::function<void(std::int64_t index, const VideoFrame &frame)>;
    using Progress = std::function<void(std::int64_t done, std::int64_t count)>;

    struct Options
    {
        int workers = 0;     // 0: the cores of the process's CPU affinity, at most 8
        int maxInFlight = 0; // 0: twice the workers
        // Runs one worker's loop on a thread of the caller's choosing (say, of a pool whose
        // library then stops spreading its own work over more threads); empty: a thread of
        // the pipeline's own. run() returns only after every worker's loop has ended.
        std::function<void(std::function<void()> work)> startWorker = {};
    };

    // How many frames of `frameBytes` each (source and result together) fit the memory
    // an export may hold in flight (as many as sixteen 1080p frames take): twice the
    // workers at most, and never fewer than two, one drawn while one is delivered.
    static int framesWithin(std::int64_t frameBytes, int workers);

    // True when every frame was delivered, false when stopped early.
    static bool run(std::int64_t count,
                    const Fetch &fetch,
                    const Compose &compose,
                    const Deliver &deliver,
                    const Options &options,
                    const std::stop_token &stop,
                    const Progress &progress = {})
    {
        return runWith<VideoFrame, VideoFrame>(count,
                                               fetch,
                                               compose,
                                               deliver,
                                               options,
                                               stop,
                                               progress);
    }

    // The same with other types between the stages (say, quantized pictures).
    template<typename Source, typename Result>
    static bool runWith(std::int64_t count,
                        const std::function<Source(std::int64_t)> &fetch,
                        const std::function<Result(std::int64_t, Source)> &compose,
                        const std::function<void(std::int64_t, const Result &)> &deliver,
                        const Options &options,
                        const std::stop_token &stop,
                        const Progress &progress = {})
    {
        return runErased(
            count,
            [&](std::int64_t k) { return std::any(fetch(k)); },
            [&](std::int64_t k, std::any source) {
                return std::any(compose(k, std::any_cast<Source &&>(std::move(source))));
            },
            [&](std::int64_t k, const std::any &result) {
                deliver(k, std::any_cast<const Result &>(result));
            },
            options,
            stop,
            progress);
    }

private:
    static bool runErased(std::int64_t count,
                          const std::function<std::any(std::int64_t)> &fetch,
                          const std::function<std::any(std::int64_t, std::any)> &compose,
                          const std::function<void(std::int64_t, const std::any &)> &deliver,
                          const Options &options,
                          const std::stop_token &stop,
                          const Progress &progress);
};

} // namespace kestio
