#pragma once

#include <KestioMedia/MovieWriter.h>

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestio {

// Converts, encodes and muxes the source movie behind the capture thread, in two stages of
// their own: a converter thread (BGRA to 4:2:0) fed by up to three captured pictures, and an
// encoder thread fed by a queue of converted ones. The queues let a stage fall behind for a
// while (a slow frame, a busy machine) and catch up without losing frames; the encoder's
// holds at most `queueLimit` pictures. A full converter queue is "not ready": the frame is
// dropped, so capture stays in real time. The encoder thread and x264's run at a lower
// priority than the capture. Owns the writer and both threads; `ready`, `offer`, `failed`,
// `finish` and `abandon` are called by one thread.
class CaptureEncoder
{
public:
    static constexpr int timeScale = 60000;

    // H.264 for live screen content: the average rate max(w·h·4, 3.5 Mb/s), no B-frames,
    // a key frame at least every 60 frames, zero latency, fragmented MP4 at 1/60000 s with a
    // fragment at least every second.
    static VideoEncoding encoding(int width, int height);
    // Converted pictures that may wait for the encoder: half a second of frames, and no more
    // than 192 MB of them (15 at 4K: 187 MB; at least 2).
    static int queueLimit(int width, int height);

    CaptureEncoder(const std::filesystem::path &path, int width, int height);
    ~CaptureEncoder();
    CaptureEncoder(const CaptureEncoder &) = delete;
    CaptureEncoder &operator=(const CaptureEncoder &) = delete;

    bool ready();
    // The picture (BGRA in memory, opaque) must not change while the encoder holds it.
    // False when not ready or failed; the picture is then dropped.
    bool offer(QImage picture, std::int64_t pts);
    // Writing failed; the failure stays.
    std::exception_ptr failed();
    // Waits for both stages to drain, closes the movie with the last frame lasting until
    // `endPts`; rethrows a writing failure.
    void finish(std::int64_t endPts);
    // Stops without finishing the file.
    void abandon();

private:
    void convertLoop();
    void encodeLoop();
    std::shared_ptr<YuvPicture> freePicture(std::unique_lock<std::mutex> &lock);

    std::unique_ptr<MovieWriter> m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<QImage, std::int64_t>> m_input;
    std::deque<std::pair<std::shared_ptr<YuvPicture>, std::int64_t>> m_converted;
    // Every picture made, reused once nothing else holds it: at most the queue, the one
    // being converted and the one being encoded.
    std::vector<std::shared_ptr<YuvPicture>> m_pictures;
    int m_queueLimit = 2;
    std::chrono::steady_clock::time_point m_convertingSince;
    std::chrono::steady_clock::time_point m_encodingSince;
    bool m_closing = false;
    bool m_converterDone = false;
    bool m_abandoned = false;
    std::int64_t m_endPts = 0;
    std::exception_ptr m_failure;
    std::thread m_converter;
    std::thread m_encoder;
};

} // namespace kestio
