#include "KestioCapture/WindowRecorder.h"

#include "KestioCapture/BrowserCaptureMetadata.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioCapture/CaptureLayers.h>
#include <KestioCapture/x11/WindowModel.h>

namespace kestio {

namespace {

[[noreturn]] void fail(CaptureFailureCase kind)
{
    throw CaptureFailure(kind);
}

} // namespace

QCoro::Task<void> WindowRecorder::start(const CaptureSelection &selectionRef,
                                        std::filesystem::path url,
                                        std::function<void()> onEnded)
{
    if (!m_streams.empty() || m_starting || m_stopping) {
        fail(CaptureFailureCase::Busy);
    }
    const CaptureSelection selection = selectionRef; // the caller's may go while this waits
    m_starting = true;
    m_lastOrigin.reset();
    const auto state = selection.read ? selection.read() : std::nullopt;
    if (!state || !state->sourceExists) {
        m_starting = false;
        fail(CaptureFailureCase::SourceUnavailable);
    }
    std::shared_ptr<BrowserCaptureMetadata> browser =
        selection.makeBrowserMetadata ? selection.makeBrowserMetadata() : nullptr;
    std::shared_ptr<CaptureSink> sink;
    try {
        sink = CaptureSink::create(url,
                                   selection.width,
                                   selection.height,
                                   std::move(browser),
                                   selection.read,
                                   std::move(onEnded));
    } catch (...) {
        m_starting = false;
        throw;
    }
    auto primary =
        std::make_shared<CaptureStream>(selection.primary, selection.configuration(false));
    sink->setPrimaryStream(primary.get());
    std::vector<std::shared_ptr<CaptureStream>> order;
    if (selection.secondary) {
        order.push_back(
            std::make_shared<CaptureStream>(*selection.secondary, selection.configuration(true)));
    }
    order.push_back(primary);
    m_sink = sink;
    std::exception_ptr failure;
    try {
        for (const auto &stream : order) {
            stream->addOutput(sink, sink->queue());
            m_streams.push_back(stream);
            co_await stream->startCapture();
        }
        sink->beginChecking();
        co_await sink->waitForFirstFrame();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_starting = false;
        co_return;
    }
    // Clean up only what this start made: a stop may have taken over meanwhile.
    std::vector<std::shared_ptr<CaptureStream>> started;
    if (m_sink == sink) {
        started = std::move(m_streams);
        m_streams.clear();
        m_sink.reset();
    }
    co_await cleanUp(sink, std::move(started));
    m_starting = false;
    std::rethrow_exception(failure);
}

QCoro::Task<void> WindowRecorder::cleanUp(std::shared_ptr<CaptureSink> sink,
                                          std::vector<std::shared_ptr<CaptureStream>> streams)
{
    sink->seal();
    for (const auto &stream : streams) {
        try {
            co_await stream->stopCapture();
        } catch (...) {
        }
    }
    sink->cancel();
}

QCoro::Task<DemoTake> WindowRecorder::stop()
{
    if (m_streams.empty() || !m_sink || m_stopping) {
        fail(CaptureFailureCase::Busy);
    }
    m_stopping = true;
    const double end = x11::uptimeSeconds();
    auto sink = m_sink;
    auto streams = m_streams;
    sink->seal();
    for (const auto &stream : streams) {
        try {
            co_await stream->stopCapture();
        } catch (...) {
        }
    }
    m_lastOrigin = sink->origin();
    std::exception_ptr failure;
    DemoTake take;
    try {
        take = co_await sink->finish(end);
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_sink == sink) {
        m_streams.clear();
        m_sink.reset();
    }
    m_stopping = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return take;
}

std::optional<double> WindowRecorder::sourceSeconds(double uptime) const
{
    std::optional<double> origin = m_lastOrigin;
    if (!origin && m_sink) {
        origin = m_sink->origin();
    }
    if (!origin || !(uptime >= *origin)) {
        return std::nullopt;
    }
    return uptime - *origin;
}

QCoro::Task<QImage> WindowRecorder::preview(CaptureSelection selection)
{
    const auto before = selection.read ? selection.read() : std::nullopt;
    if (!before || !before->sourceExists) {
        fail(CaptureFailureCase::SourceUnavailable);
    }
    auto primaryShot = CaptureStream::screenshot(selection.primary, selection.configuration(false));
    QImage target;
    if (selection.secondary) {
        auto secondaryShot =
            CaptureStream::screenshot(*selection.secondary, selection.configuration(true));
        target = co_await secondaryShot;
        if (target.isNull()) {
            co_await primaryShot; // abandoned, but its job still holds this frame's values
            fail(CaptureFailureCase::Empty);
        }
    }
    const QImage primary = co_await primaryShot;
    if (primary.isNull()) {
        fail(CaptureFailureCase::Empty);
    }
    const auto after = selection.read ? selection.read() : std::nullopt;
    if (!after || !after->sourceExists) {
        fail(CaptureFailureCase::SourceUnavailable);
    }
    QImage still = CaptureLayers::compose(primary, target.isNull() ? nullptr : &target, *after);
    if (still.isNull()) {
        fail(CaptureFailureCase::Empty);
    }
    co_return still;
}

} // namespace kestio
