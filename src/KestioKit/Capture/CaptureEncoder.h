#pragma once

#include <KestioMedia/MovieWriter.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace kestio {

// Encodes and muxes the source movie behind the capture thread. The capture thread offers
// converted pictures through a hand-off of depth two; a full hand-off is "not ready" and
// the frame is dropped, never queued, so capture stays in real time. Owns the writer and
// its thread; `offer`, `ready`, `failed` and `finish` are called by one thread.
class CaptureEncoder
{
public:
    static constexpr std::size_t depth = 2;
    static constexpr int timeScale = 60000;

    // H.264 for live screen content: the average rate max(w·h·4, 3.5 Mb/s), no B-frames,
    // a key frame at least every 60 frames, zero latency, fragmented MP4 at 1/60000 s.
    static VideoEncoding encoding(int width, int height);

    // Writes to `path` (the sink reopens its own descriptor through /proc/self/fd).
    CaptureEncoder(const std::filesystem::path &path, int width, int height);
    ~CaptureEncoder();
    CaptureEncoder(const CaptureEncoder &) = delete;
    CaptureEncoder &operator=(const CaptureEncoder &) = delete;

    bool ready();
    // False when not ready or failed; the picture is then dropped.
    bool offer(std::shared_ptr<const YuvPicture> picture, std::int64_t pts);
    // Writing failed; the failure stays.
    std::exception_ptr failed();
    // Waits for the hand-off to drain, closes the movie with the last frame lasting until
    // `endPts`; rethrows a writing failure.
    void finish(std::int64_t endPts);
    // Stops without finishing the file.
    void abandon();

private:
    void run();

    std::unique_ptr<MovieWriter> m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::shared_ptr<const YuvPicture>, std::int64_t>> m_pending;
    bool m_busy = false;
    bool m_closing = false;
    bool m_abandoned = false;
    std::int64_t m_endPts = 0;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace kestio
