#include "KestioCapture/CaptureStream.h"

#include "x11/WindowCompositor.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/SerialQueue.h>
#include <KestioCapture/CaptureTimings.h>

#include <chrono>
#include <stdexcept>

namespace kestio {

namespace {

// Premultiplied ARGB of its own; the fast path's pad byte made opaque.
QImage opaqueCopy(const QImage &image)
{
    QImage out = image.copy();
    if (out.format() == QImage::Format_RGB32) {
        for (int y = 0; y < out.height(); ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                row[x] |= 0xff000000u;
            }
        }
        out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return out;
}

} // namespace

// The stream's state on the queue; ticks hold it weakly.
struct CaptureStream::Engine
{
    std::unique_ptr<x11::WindowCompositor> compositor;
    // Valid while running: the stream clears `running` on the queue before it lets go.
    CaptureStreamOutput *output = nullptr;
    const CaptureStream *stream = nullptr;
    SerialQueue *queue = nullptr;
    std::chrono::steady_clock::duration interval{};
    std::chrono::steady_clock::time_point next{};
    bool running = false;
    bool first = true;

    // A frame slot opens every interval and takes at most one frame. A slot that finds
    // nothing new keeps looking a few times while the picture is moving: content drawn at
    // the frame rate itself lands on either side of the slot's start, and a single look per
    // slot would lose every frame that lands just after it.
    bool slotTaken = false;
    bool moving = false;
    // For the timings: the slot kept looking, and why its last look found no frame.
    bool looking = false;
    CaptureTimings::Drop::Cause miss = CaptureTimings::Drop::Cause::NothingNew;

    static constexpr auto recheck = std::chrono::milliseconds(4);

    static void tick(const std::weak_ptr<Engine> &weak)
    {
        const auto e = weak.lock();
        if (!e || !e->running) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto late = now - e->next;
        e->next += e->interval;
        if (e->next < now) {
            e->next = now; // a late tick does not make up for lost ones
            for (auto lost = late / e->interval; lost > 0; --lost) {
                CaptureTimings::dropped({CaptureTimings::Drop::Cause::LateTick,
                                         std::chrono::duration<double>(late).count()});
            }
        }
        if (e->looking && !e->slotTaken) {
            CaptureTimings::dropped({e->miss, 0});
        }
        e->queue->postDelayed(e->next - now, [weak] { tick(weak); });
        e->slotTaken = false;
        const bool wasMoving = e->moving;
        e->moving = false;
        e->looking = wasMoving;
        e->miss = CaptureTimings::Drop::Cause::NothingNew;
        e->look(weak, wasMoving);
    }

    static void lookAgain(const std::weak_ptr<Engine> &weak)
    {
        const auto e = weak.lock();
        if (e && e->running && !e->slotTaken) {
            e->look(weak, true);
        }
    }

    void look(const std::weak_ptr<Engine> &weak, bool keepLooking)
    {
        const bool changed = compositor->pollChanges();
        if (compositor->broken()) {
            running = false;
            output->streamStopped(
                stream,
                std::make_exception_ptr(CaptureFailure(CaptureFailureCase::SourceUnavailable)));
            return;
        }
        const auto retry = [&] {
            if (std::chrono::steady_clock::now() + recheck < next) {
                queue->postDelayed(recheck, [weak] { lookAgain(weak); });
            }
        };
        if (!changed && !first) {
            if (keepLooking) {
                retry();
            }
            return;
        }
        auto grab = compositor->grab();
        if (!grab) {
            if (compositor->starved()) {
                miss = CaptureTimings::Drop::Cause::NoBuffer;
            }
            if (keepLooking) {
                retry(); // every buffer still held: one is likely back within the slot
            }
            return;
        }
        first = false;
        slotTaken = true;
        moving = true;
        CapturedFrame frame{std::move(grab->image), grab->displayTime, grab->capturedWindow};
        output->streamFrame(stream, frame);
    }
};

CaptureStream::CaptureStream(ContentFilter filter, StreamConfiguration configuration)
    : m_filter(std::move(filter))
    , m_configuration(std::move(configuration))
{}

CaptureStream::~CaptureStream()
{
    if (m_queue && m_engine) {
        auto engine = m_engine;
        m_queue->run([engine] { engine->running = false; });
    }
}

void CaptureStream::addOutput(std::shared_ptr<CaptureStreamOutput> output, SerialQueue &queue)
{
    m_output = std::move(output);
    m_queue = &queue;
}

QCoro::Task<void> CaptureStream::startCapture()
{
    if (!m_output || !m_queue || m_engine) {
        throw std::logic_error("a capture stream starts once, after its output is set");
    }
    auto engine = std::make_shared<Engine>();
    engine->output = m_output.get();
    engine->stream = this;
    engine->queue = m_queue;
    const double interval =
        m_configuration.minimumFrameInterval > 0 ? m_configuration.minimumFrameInterval : 1.0 / 30;
    engine->interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(interval));
    m_engine = engine;
    // Named first: a temporary awaitable capturing a shared_ptr is freed twice by GCC 12.
    auto open =
        onSerialQueue(*m_queue, [engine, filter = m_filter, configuration = m_configuration] {
            engine->compositor = std::make_unique<x11::WindowCompositor>(filter, configuration);
            engine->running = true;
            engine->next = std::chrono::steady_clock::now();
            std::weak_ptr<Engine> weak = engine;
            engine->queue->post([weak] { Engine::tick(weak); });
        });
    co_await open;
}

QCoro::Task<void> CaptureStream::stopCapture()
{
    if (!m_queue || !m_engine) {
        co_return;
    }
    auto engine = m_engine;
    // Named first (GCC 12, see above).
    auto halt = onSerialQueue(*m_queue, [engine] {
        engine->running = false;
        engine->compositor.reset();
    });
    co_await halt;
}

QCoro::Task<QImage> CaptureStream::screenshot(ContentFilter filter,
                                              StreamConfiguration configuration)
{
    // Named first (GCC 12, see above).
    auto job = onThreadPool([filter = std::move(filter), configuration = std::move(configuration)] {
        x11::WindowCompositor compositor(filter, configuration);
        compositor.pollChanges();
        auto grab = compositor.grab();
        // A copy: the grab's buffer belongs to the compositor's pool.
        return grab ? opaqueCopy(grab->image) : QImage();
    });
    co_return co_await job;
}

} // namespace kestio
