#pragma once

#include <KestioCapture/CaptureSelection.h>
#include <KestioDomain/Geometry.h>

#include <QImage>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace kestio {

class SerialQueue;
class CaptureStream;

// One picture a stream delivers: only complete frames are delivered; a tick in which
// nothing changed delivers none.
struct CapturedFrame
{
    // Premultiplied ARGB (BGRA in memory) of the configured size; transparent where the
    // stream's content shows no window.
    QImage image;
    // CLOCK_MONOTONIC seconds at the grab: the system uptime of the picture.
    double displayTime = 0;
    // The captured window's frame in screen points, read in the same tick; none for displays.
    std::optional<Rect> capturedWindow;
};

// Where a stream's frames and its end go: the capture sink.
class CaptureStreamOutput
{
public:
    virtual ~CaptureStreamOutput() = default;
    // On the output's queue.
    virtual void streamFrame(const CaptureStream *stream, const CapturedFrame &frame) = 0;
    // The stream stopped with an error by itself; on the output's queue.
    virtual void streamStopped(const CaptureStream *stream, std::exception_ptr error) = 0;
};

// Executes a content filter with a stream configuration: on the output's queue
// ("Kestio.capture") it grabs the filter's windows at most once per frame interval, only
// after they changed (the first always), and hands each picture to the output. Created,
// started and stopped on the main thread; the compositor and its X connection live on the
// queue. Holds its output strongly.
class CaptureStream
{
public:
    CaptureStream(ContentFilter filter, StreamConfiguration configuration);
    ~CaptureStream();
    CaptureStream(const CaptureStream &) = delete;
    CaptureStream &operator=(const CaptureStream &) = delete;

    // Before start: frames go to `output` on `queue`, which must outlive the stream.
    void addOutput(std::shared_ptr<CaptureStreamOutput> output, SerialQueue &queue);
    // Opens the compositor on the queue; fails with CaptureFailure.
    QCoro::Task<void> startCapture();
    // No frame is delivered once this returns.
    QCoro::Task<void> stopCapture();

    // One picture of the filter's content now (off the main thread); a null image when the
    // content cannot be drawn.
    static QCoro::Task<QImage> screenshot(ContentFilter filter, StreamConfiguration configuration);

private:
    struct Engine;

    ContentFilter m_filter;
    StreamConfiguration m_configuration;
    std::shared_ptr<CaptureStreamOutput> m_output;
    SerialQueue *m_queue = nullptr;
    std::shared_ptr<Engine> m_engine;
};

} // namespace kestio
