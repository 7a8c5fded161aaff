#pragma once

#include <KestioCapture/CaptureStream.h>
#include <KestioCapture/CaptureWindowState.h>
#include <KestioDomain/DemoTake.h>
#include <KestioMedia/MovieWriter.h>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestio {

class BrowserCaptureMetadata;

class SerialQueue;

// Receives the frames of a recording's one or two streams, lays the latest picture of each
// into one frame and writes it as the source movie (H.264, fragmented MP4, time scale
// 60000, source time 0 at the first frame). Watches the source every 0.2 s, fixes the
// origin of source time, may end the recording by itself (telling the main thread), and
// finishes the movie into a take. Created and driven on the main thread; every frame,
// check and state change runs on its serial queue "Kestio.capture", which it owns with
// the writer, the file and the last frame. Nothing on the queue waits for the main thread.
class CaptureSink : public CaptureStreamOutput, public std::enable_shared_from_this<CaptureSink>
{
public:
    using Reader = std::function<std::optional<CaptureWindowState>()>;

    // Creates the movie file at once (exclusively, never over an existing name); fails with
    // the file-exists error or CaptureFailure encoding.
    static std::shared_ptr<CaptureSink>
    create(std::filesystem::path url,
           int width,
           int height,
           std::shared_ptr<BrowserCaptureMetadata> browserMetadata,
           Reader read,
           std::function<void()> ended);
    ~CaptureSink() override;

    // The H.264 settings of a source movie of this size.
    static VideoEncoding movieEncoding(int width, int height);

    SerialQueue &queue();
    // Set once before any stream starts; only compared, never followed.
    void setPrimaryStream(const CaptureStream *stream);
    void beginChecking();
    // Main thread: resumes once a frame is in the movie; fails with why the recording ended,
    // or with empty after 8 s without a frame.
    QCoro::Task<void> waitForFirstFrame();
    void seal();
    std::optional<double> origin();
    // Seals, abandons the writer and deletes the movie while its name still names it.
    void cancel();
    // After seal and the streams' stop: the take, or a failure (the movie then deleted).
    QCoro::Task<DemoTake> finish(double endUptime);

    void streamFrame(const CaptureStream *stream, const CapturedFrame &frame) override;
    void streamStopped(const CaptureStream *stream, std::exception_ptr error) override;

    struct State;

private:
    CaptureSink() = default;

    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<State> m_state;
};

} // namespace kestio
