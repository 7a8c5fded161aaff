#include "KestioCapture/CaptureSink.h"

#include "CaptureEncoder.h"
#include "KestioCapture/BrowserCaptureMetadata.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/MainThread.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/SerialQueue.h>
#include <KestioCapture/CaptureLayers.h>
#include <KestioCapture/CaptureTimings.h>
#include <KestioCapture/x11/WindowModel.h>
#include <KestioFiles/FileIdentity.h>
#include <KestioFiles/FileOperations.h>
#include <KestioMedia/MediaTime.h>
#include <KestioMedia/MovieSource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include <unistd.h>

namespace kestio {

namespace {

constexpr auto checkInterval = std::chrono::milliseconds(200);
constexpr auto firstFrameDeadline = std::chrono::seconds(8);
constexpr std::int64_t frameUnits = CaptureEncoder::timeScale / 30; // 1/30 s

std::exception_ptr failureOf(CaptureFailureCase kind)
{
    return std::make_exception_ptr(CaptureFailure(kind));
}

std::string causeOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

} // namespace

// Everything the queue touches; jobs and timers hold it, so it may end on the queue.
struct CaptureSink::State : std::enable_shared_from_this<CaptureSink::State>
{
    SerialQueue *queue = nullptr;
    std::filesystem::path url;
    int width = 0;
    int height = 0;
    UniqueFd file;
    UniqueFd folder;
    files::FileIdentity identity;
    std::unique_ptr<CaptureEncoder> encoder;
    const CaptureStream *primaryStream = nullptr;
    Reader read;
    std::function<void()> ended;
    // Samples the page of a recorded browser beside the frames; none for other sources.
    std::shared_ptr<BrowserCaptureMetadata> browserMetadata;

    // Composed frames in flight to the encoder, reused once it lets go of them.
    std::vector<QImage> canvases;
    QImage primaryImage;
    QImage targetImage;
    std::uint64_t timer = 0; // the running check's generation; 0 when none
    std::uint64_t timers = 0;
    std::optional<double> firstUptime;
    QImage lastPicture;
    std::int64_t lastPts = -1;
    std::optional<double> closedUptime;
    bool sealed = false;
    std::exception_ptr failure;
    bool wasInterrupted = false;
    std::string interruptionCause; // the writer's failure, when it ended the take
    std::function<void(std::exception_ptr)> waitingForFrame;
    bool cancelled = false;

    void resumeWaiter(std::exception_ptr error)
    {
        if (auto waiter = std::move(waitingForFrame)) {
            waitingForFrame = nullptr;
            waiter(error);
        }
    }

    void sealOnQueue()
    {
        sealed = true;
        resumeWaiter(failure ? failure : failureOf(CaptureFailureCase::Empty));
        timer = 0;
    }

    void requestEnd(std::exception_ptr error)
    {
        if (sealed) {
            return;
        }
        failure = error;
        closedUptime = x11::uptimeSeconds();
        sealOnQueue();
        if (ended) {
            postToMainThread(ended);
        }
    }

    void sourceMissing()
    {
        wasInterrupted = true;
        requestEnd(!lastPicture.isNull() ? nullptr
                                         : failureOf(CaptureFailureCase::SourceUnavailable));
    }

    // A write that failed after frames were written leaves a movie playable to its last
    // fragment: the recording ends as interrupted. Before any frame it is an encoding failure.
    bool writerFailed()
    {
        const std::exception_ptr writing = encoder->failed();
        if (!writing) {
            return false;
        }
        interruptionCause = causeOf(writing);
        wasInterrupted = true;
        requestEnd(!lastPicture.isNull() ? nullptr : failureOf(CaptureFailureCase::Encoding));
        return true;
    }

    std::optional<CaptureWindowState> verifiedState()
    {
        if (sealed) {
            return std::nullopt;
        }
        auto state = read ? read() : std::nullopt;
        if (state && state->sourceExists) {
            return state;
        }
        sourceMissing();
        return std::nullopt;
    }

    void frame(const CaptureStream *stream, const CapturedFrame &f)
    {
        if (sealed || f.image.isNull() || writerFailed()) {
            return;
        }
        const auto state = verifiedState();
        if (!state) {
            return;
        }
        if (stream == primaryStream) {
            primaryImage = f.image;
        } else {
            targetImage = f.image;
        }
        if (primaryImage.isNull() || !std::isfinite(f.displayTime)) {
            return;
        }
        if (!firstUptime) {
            firstUptime = f.displayTime; // the origin, even if this frame is dropped below
        }
        std::int64_t pts = std::llround((f.displayTime - *firstUptime) * CaptureEncoder::timeScale);
        if (!lastPicture.isNull()) {
            pts = std::max(pts, lastPts + 1);
        }
        pts = std::max<std::int64_t>(pts, 0);
        if (!encoder->ready()) {
            return;
        }
        // An opaque picture alone over the base is itself: no composition pass.
        const bool alone = targetImage.isNull() && primaryImage.format() == QImage::Format_RGB32
                           && primaryImage.width() == width && primaryImage.height() == height;
        QImage picture = primaryImage;
        if (!alone) {
            picture = freeCanvas();
            const CaptureTimings::Span span(CaptureTimings::Stage::Composition);
            CaptureLayers::compose(picture,
                                   primaryImage,
                                   targetImage.isNull() ? nullptr : &targetImage,
                                   *state);
        }
        if (!encoder->offer(picture, pts)) {
            writerFailed();
            return;
        }
        lastPicture = std::move(picture);
        lastPts = pts;
        if (browserMetadata) {
            // Only a request: the sampler works on its own queue and never holds this one.
            browserMetadata->observe(static_cast<double>(pts) / CaptureEncoder::timeScale,
                                     *state,
                                     Size{static_cast<double>(width), static_cast<double>(height)},
                                     f.capturedWindow);
        }
        resumeWaiter(nullptr);
    }

    QImage freeCanvas()
    {
        for (QImage &canvas : canvases) {
            if (canvas.isDetached()) {
                return canvas;
            }
        }
        canvases.emplace_back(width, height, QImage::Format_ARGB32_Premultiplied);
        return canvases.back();
    }

    void checkSource()
    {
        if (sealed || writerFailed()) {
            return;
        }
        const auto state = verifiedState();
        if (!state) {
            return;
        }
        repeatWhenQuiet();
        // A page not found at the last frame is looked for again while the picture holds.
        if (browserMetadata && !lastPicture.isNull() && browserMetadata->wantsRetry()) {
            browserMetadata->observe(static_cast<double>(lastPts) / CaptureEncoder::timeScale,
                                     *state,
                                     Size{static_cast<double>(width), static_cast<double>(height)},
                                     std::nullopt);
        }
    }

    // A quiet window sends no frames, and the movie's last frame waits for the next to learn
    // its length. The last picture again ends that wait, so a crash loses about a second.
    void repeatWhenQuiet()
    {
        if (lastPicture.isNull() || !firstUptime) {
            return;
        }
        const std::int64_t now =
            std::llround((x11::uptimeSeconds() - *firstUptime) * CaptureEncoder::timeScale);
        if (now - lastPts < CaptureEncoder::timeScale || !encoder->ready()) {
            return;
        }
        if (!encoder->offer(lastPicture, now)) {
            writerFailed();
            return;
        }
        lastPts = now;
    }

    void scheduleCheck(std::uint64_t generation)
    {
        std::weak_ptr<State> weak = weak_from_this();
        queue->postDelayed(checkInterval, [weak, generation] {
            const auto s = weak.lock();
            if (!s || s->sealed || s->timer != generation) {
                return;
            }
            s->checkSource();
            if (s->timer == generation) {
                s->scheduleCheck(generation);
            }
        });
    }

    void wait(std::function<void(std::exception_ptr)> waiter)
    {
        if (failure) {
            waiter(failure);
        } else if (!lastPicture.isNull()) {
            waiter(nullptr);
        } else if (sealed) {
            waiter(failureOf(CaptureFailureCase::Empty));
        } else {
            waitingForFrame = std::move(waiter);
            std::weak_ptr<State> weak = weak_from_this();
            queue->postDelayed(firstFrameDeadline, [weak] {
                const auto s = weak.lock();
                if (s && s->waitingForFrame) {
                    s->requestEnd(failureOf(CaptureFailureCase::Empty));
                }
            });
        }
    }

    void cancelOnQueue()
    {
        sealOnQueue();
        if (cancelled) {
            return;
        }
        cancelled = true;
        encoder->abandon();
        // Only while the name still names the file made here: a file put in its place
        // meanwhile is not ours to delete.
        try {
            const std::string name = url.filename().string();
            if (files::lookupAt(folder.get(), name) == identity) {
                ::unlinkat(folder.get(), name.c_str(), 0);
            }
        } catch (...) {
        }
    }
};

std::shared_ptr<CaptureSink>
CaptureSink::create(std::filesystem::path url,
                    int width,
                    int height,
                    std::shared_ptr<BrowserCaptureMetadata> browserMetadata,
                    Reader read,
                    std::function<void()> ended)
{
    if (width <= 0 || height <= 0) {
        throw CaptureFailure(CaptureFailureCase::Encoding);
    }
    std::shared_ptr<CaptureSink> sink(new CaptureSink());
    auto state = std::make_shared<State>();
    state->url = url;
    state->width = width;
    state->height = height;
    state->read = std::move(read);
    state->ended = std::move(ended);
    state->browserMetadata = std::move(browserMetadata);
    const std::filesystem::path parent = url.has_parent_path() ? url.parent_path() : ".";
    state->folder = files::openDirectory(parent);
    state->file = files::createExclusiveAt(state->folder.get(), url.filename().string());
    state->identity = files::identityOf(state->file.get());
    try {
        state->encoder =
            std::make_unique<CaptureEncoder>("/proc/self/fd/" + std::to_string(state->file.get()),
                                             width,
                                             height);
    } catch (...) {
        if (files::lookupAt(state->folder.get(), url.filename().string()) == state->identity) {
            ::unlinkat(state->folder.get(), url.filename().c_str(), 0);
        }
        throw CaptureFailure(CaptureFailureCase::Encoding);
    }
    sink->m_queue = std::make_unique<SerialQueue>("Kestio.capture");
    state->queue = sink->m_queue.get();
    sink->m_state = std::move(state);
    return sink;
}

VideoEncoding CaptureSink::movieEncoding(int width, int height)
{
    return CaptureEncoder::encoding(width, height);
}

CaptureSink::~CaptureSink()
{
    // The queue ends first, with every job that could still touch the state.
    m_queue.reset();
}

SerialQueue &CaptureSink::queue()
{
    return *m_queue;
}

void CaptureSink::setPrimaryStream(const CaptureStream *stream)
{
    m_state->primaryStream = stream;
}

void CaptureSink::beginChecking()
{
    auto state = m_state;
    m_queue->post([state] {
        if (state->sealed) {
            return;
        }
        state->timer = ++state->timers;
        state->scheduleCheck(state->timer);
    });
}

namespace {

class FirstFrameAwaiter
{
public:
    FirstFrameAwaiter(std::shared_ptr<CaptureSink::State> state, SerialQueue &queue)
        : m_state(std::move(state))
        , m_queue(queue)
    {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto state = m_state;
        m_queue.post([this, state, awaiting] {
            state->wait([this, awaiting](std::exception_ptr error) {
                m_error = error;
                postToMainThread([awaiting] { awaiting.resume(); });
            });
        });
    }
    void await_resume() const
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    std::shared_ptr<CaptureSink::State> m_state;
    SerialQueue &m_queue;
    std::exception_ptr m_error;
};

} // namespace

QCoro::Task<void> CaptureSink::waitForFirstFrame()
{
    auto self = shared_from_this();
    FirstFrameAwaiter waiter(m_state, *m_queue);
    co_await waiter;
}

void CaptureSink::seal()
{
    auto state = m_state;
    m_queue->run([state] { state->sealOnQueue(); });
}

std::optional<double> CaptureSink::origin()
{
    auto state = m_state;
    return m_queue->run([state] { return state->firstUptime; });
}

void CaptureSink::cancel()
{
    auto state = m_state;
    m_queue->run([state] { state->cancelOnQueue(); });
}

void CaptureSink::streamFrame(const CaptureStream *stream, const CapturedFrame &frame)
{
    if (m_queue->isCurrent()) {
        m_state->frame(stream, frame);
        return;
    }
    auto state = m_state;
    m_queue->post([state, stream, frame] { state->frame(stream, frame); });
}

void CaptureSink::streamStopped(const CaptureStream *, std::exception_ptr error)
{
    auto state = m_state;
    m_queue->post([state, error] {
        if (state->sealed) {
            return;
        }
        state->wasInterrupted = true;
        state->requestEnd(!state->lastPicture.isNull() ? nullptr : error);
    });
}

QCoro::Task<DemoTake> CaptureSink::finish(double endUptime)
{
    auto self = shared_from_this();
    auto state = m_state;
    struct Closing
    {
        std::int64_t end = 0;
    };
    std::optional<Closing> closing;
    std::exception_ptr failure;
    try {
        closing = m_queue->run([state, endUptime]() -> Closing {
            state->sealed = true;
            if (state->failure) {
                std::rethrow_exception(state->failure);
            }
            if (!state->firstUptime || state->lastPicture.isNull()) {
                if (auto f = state->encoder->failed()) {
                    std::rethrow_exception(f);
                }
                throw CaptureFailure(CaptureFailureCase::Empty);
            }
            const double close = state->closedUptime.value_or(endUptime);
            const double elapsed = close - *state->firstUptime;
            const double tail =
                static_cast<double>(state->lastPts + frameUnits) / CaptureEncoder::timeScale;
            Closing c;
            c.end = std::llround(std::max(elapsed, tail) * CaptureEncoder::timeScale);
            c.end = std::max(c.end, state->lastPts + 1);
            if (c.end > state->lastPts + 2 * frameUnits && state->encoder->ready()) {
                // The last picture again, so the movie lasts until the stop.
                if (!state->encoder->offer(state->lastPicture, c.end - frameUnits)) {
                    throw CaptureFailure(CaptureFailureCase::Encoding);
                }
            }
            state->lastPicture = QImage();
            return c;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        cancel();
        std::rethrow_exception(failure);
    }
    const std::int64_t end = closing->end;
    const std::filesystem::path url = state->url;
    // Named first: a temporary awaitable capturing a shared_ptr is freed twice by GCC 12.
    // The seconds read back, and whether writing failed before the end.
    auto written = onThreadPool([state, end, url]() -> std::pair<double, bool> {
        bool writeFailed = false;
        try {
            state->encoder->finish(end);
        } catch (...) {
            writeFailed = true;
        }
        double seconds = 0;
        try {
            seconds = secondsFromTicks(MovieSource::open(url).duration);
        } catch (...) {
            throw CaptureFailure(writeFailed ? CaptureFailureCase::Encoding
                                             : CaptureFailureCase::Empty);
        }
        if (!std::isfinite(seconds) || !(seconds > 0)) {
            throw CaptureFailure(writeFailed ? CaptureFailureCase::Encoding
                                             : CaptureFailureCase::Empty);
        }
        return {seconds, writeFailed};
    });
    std::pair<double, bool> result{0, false};
    try {
        result = co_await written;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        cancel();
        std::rethrow_exception(failure);
    }
    // What was written before a write failure stays: the take is then interrupted.
    const bool interrupted =
        result.second || m_queue->run([state] { return state->wasInterrupted; });
    std::string cause = m_queue->run([state] { return state->interruptionCause; });
    if (cause.empty() && result.second) {
        if (const std::exception_ptr writing = state->encoder->failed()) {
            cause = causeOf(writing);
        }
    }
    // The samples requested up to the last frame; waited for off the main thread.
    std::vector<BrowserViewportSample> viewports;
    bool onDisplay = false;
    if (const std::shared_ptr<BrowserCaptureMetadata> browser = state->browserMetadata) {
        auto sampled = onThreadPool([browser] { return browser->finish(); });
        viewports = co_await sampled;
        onDisplay = browser->onDisplay();
    }
    DemoTake take(state->url, result.first, {}, interrupted, {}, std::move(viewports), onDisplay);
    take.interruptionCause = cause;
    co_return take;
}

} // namespace kestio
