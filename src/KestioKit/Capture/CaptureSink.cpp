#include "KestioCapture/CaptureSink.h"

#include "CaptureEncoder.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/MainThread.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/SerialQueue.h>
#include <KestioCapture/CaptureLayers.h>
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

// BGRA to 4:2:0 in bands of even height, one per thread: one serial conversion of a 4K
// frame takes longer than a frame's time.
YuvPicture convertSliced(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int bands = std::clamp(height / 64, 1, threads);
    int bandHeight = (height + bands - 1) / bands;
    bandHeight += bandHeight & 1;
    auto band = [&](int top) {
        const int rows = std::min(bandHeight, height - top);
        VideoFrame frame;
        frame.width = width;
        frame.height = rows;
        frame.stride = width * 4;
        frame.layout = PixelLayout::Bgra;
        frame.bytes.resize(static_cast<std::size_t>(frame.stride) * rows);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(frame.row(y),
                        image.constScanLine(top + y),
                        static_cast<std::size_t>(width) * 4);
        }
        return YuvPicture::convert(frame);
    };
    std::vector<std::future<YuvPicture>> rest;
    for (int top = bandHeight; top < height; top += bandHeight) {
        rest.push_back(std::async(std::launch::async, band, top));
    }
    YuvPicture out = band(0);
    if (rest.empty()) {
        return out;
    }
    out.height = height;
    out.codedHeight = height + (height & 1);
    for (auto &f : rest) {
        const YuvPicture part = f.get();
        out.luma.insert(out.luma.end(), part.luma.begin(), part.luma.end());
        out.chromaB.insert(out.chromaB.end(), part.chromaB.begin(), part.chromaB.end());
        out.chromaR.insert(out.chromaR.end(), part.chromaR.begin(), part.chromaR.end());
    }
    return out;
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
    std::shared_ptr<void> browserMetadata;

    QImage canvas;
    QImage primaryImage;
    QImage targetImage;
    std::uint64_t timer = 0; // the running check's generation; 0 when none
    std::uint64_t timers = 0;
    std::optional<double> firstUptime;
    std::shared_ptr<const YuvPicture> lastPicture;
    std::int64_t lastPts = -1;
    std::optional<double> closedUptime;
    bool sealed = false;
    std::exception_ptr failure;
    bool wasInterrupted = false;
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
        postToMainThread(ended);
    }

    void sourceMissing()
    {
        wasInterrupted = true;
        requestEnd(lastPicture ? nullptr : failureOf(CaptureFailureCase::SourceUnavailable));
    }

    // A write that failed after frames were written leaves a movie playable to its last
    // fragment: the recording ends as interrupted. Before any frame it is an encoding failure.
    bool writerFailed()
    {
        if (!encoder->failed()) {
            return false;
        }
        wasInterrupted = true;
        requestEnd(lastPicture ? nullptr : failureOf(CaptureFailureCase::Encoding));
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
        if (!sealed) {
            sourceMissing();
        }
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
        if (lastPicture) {
            pts = std::max(pts, lastPts + 1);
        }
        pts = std::max<std::int64_t>(pts, 0);
        if (sealed || !encoder->ready()) {
            return;
        }
        if (canvas.isNull()) {
            canvas = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        }
        CaptureLayers::compose(canvas,
                               primaryImage,
                               targetImage.isNull() ? nullptr : &targetImage,
                               *state);
        std::shared_ptr<const YuvPicture> picture;
        try {
            picture = std::make_shared<const YuvPicture>(convertSliced(canvas));
        } catch (...) {
            requestEnd(std::current_exception());
            return;
        }
        if (!encoder->offer(picture, pts)) {
            writerFailed();
            return;
        }
        lastPicture = std::move(picture);
        lastPts = pts;
        resumeWaiter(nullptr);
    }

    void checkSource()
    {
        if (sealed || writerFailed()) {
            return;
        }
        const auto state = read ? read() : std::nullopt;
        if (!state || !state->sourceExists) {
            sourceMissing();
        }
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
        } else if (lastPicture) {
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

std::shared_ptr<CaptureSink> CaptureSink::create(std::filesystem::path url,
                                                 int width,
                                                 int height,
                                                 std::shared_ptr<void> browserMetadata,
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
        state->requestEnd(state->lastPicture ? nullptr : error);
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
            if (!state->firstUptime || !state->lastPicture) {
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
            state->lastPicture.reset();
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
    auto written = onThreadPool([state, end, url]() -> double {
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
        if (writeFailed) {
            state->wasInterrupted = true; // what was written before the failure stays
        }
        return seconds;
    });
    double duration = 0;
    try {
        duration = co_await written;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        cancel();
        std::rethrow_exception(failure);
    }
    const bool interrupted = m_queue->run([state] { return state->wasInterrupted; });
    co_return DemoTake(state->url, duration, {}, interrupted, {}, {}, false);
}

} // namespace kestio
