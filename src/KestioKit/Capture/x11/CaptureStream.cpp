#include "KestioCapture/CaptureStream.h"

#include "x11/WindowCompositor.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/SerialQueue.h>

#include <chrono>
#include <stdexcept>

namespace kestio {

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

    static void tick(const std::weak_ptr<Engine> &weak)
    {
        const auto e = weak.lock();
        if (!e || !e->running) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        e->next += e->interval;
        if (e->next < now) {
            e->next = now; // a late tick does not make up for lost ones
        }
        e->queue->postDelayed(e->next - now, [weak] { tick(weak); });
        const bool changed = e->compositor->pollChanges();
        if (e->compositor->broken()) {
            e->running = false;
            e->output->streamStopped(
                e->stream,
                std::make_exception_ptr(CaptureFailure(CaptureFailureCase::SourceUnavailable)));
            return;
        }
        if (!changed && !e->first) {
            return;
        }
        auto grab = e->compositor->grab();
        if (!grab) {
            return;
        }
        e->first = false;
        CapturedFrame frame{std::move(grab->image), grab->displayTime, grab->capturedWindow};
        e->output->streamFrame(e->stream, frame);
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
        return grab ? grab->image.copy() : QImage();
    });
    co_return co_await job;
}

} // namespace kestio
