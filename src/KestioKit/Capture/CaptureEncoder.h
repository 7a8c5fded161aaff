#pragma once

#include <KestioMedia/MovieWriter.h>

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestio {

// Converts, encodes and muxes the source movie behind the capture thread, in two stages of
// their own: a converter thread (BGRA to 4:2:0) and an encoder
// thread, each fed by a hand-off of depth one. A full first hand-off is "not ready": the
// frame is dropped, never queued, so capture stays in real time. Owns the writer and both
// threads; `ready`, `offer`, `failed`, `finish` and `abandon` are called by one thread.
class CaptureEncoder
{
public:
    static constexpr int timeScale = 60000;

    // H.264 for live screen content: the average rate max(w·h·4, 3.5 Mb/s), no B-frames,
    // a key frame at least every 60 frames, zero latency, fragmented MP4 at 1/60000 s with a
    // fragment at least every second.
    static VideoEncoding encoding(int width, int height);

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

    std::unique_ptr<MovieWriter> m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::pair<QImage, std::int64_t>> m_input;
    std::optional<std::pair<YuvPicture, std::int64_t>> m_converted;
    std::vector<YuvPicture> m_spare; // planes the encoder is done with, for the converter
    bool m_closing = false;
    bool m_converterDone = false;
    bool m_abandoned = false;
    std::int64_t m_endPts = 0;
    std::exception_ptr m_failure;
    std::thread m_converter;
    std::thread m_encoder;
};

} // namespace kestio
