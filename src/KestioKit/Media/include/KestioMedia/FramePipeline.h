#pragma once

#include <KestioMedia/VideoFrame.h>

#include <cstdint>
#include <functional>
#include <stop_token>

namespace kestio {

// Runs frames 0…count−1 through three stages: `fetch` in order on one thread (decoding),
// `compose` on a pool of workers in any order (it must only read shared state), and
// `deliver` in order on the calling thread (encoding). At most `maxInFlight` frames exist
// at once, so memory stays bounded however long the movie. Stops between frames when stop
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
        int workers = 0;     // 0: the hardware's thread count, at most 8
        int maxInFlight = 0; // 0: twice the workers
    };

    // True when every frame was delivered, false when stopped early.
    static bool run(std::int64_t count,
                    const Fetch &fetch,
                    const Compose &compose,
                    const Deliver &deliver,
                    const Options &options,
                    const std::stop_token &stop,
                    const Progress &progress = {});
};

} // namespace kestio
