#include "KestioCapture/BrowserCaptureMetadata.h"

#include "KestioCapture/BrowserPageFinder.h"
#include "KestioCapture/CaptureSelection.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kestio {

namespace {

constexpr double kSizeTolerance = 1;

bool sameRects(const std::optional<Rect> &a, const std::optional<Rect> &b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || rectsEqualStandardized(*a, *b);
}

bool sameContent(const BrowserViewportSample &a, const BrowserViewportSample &b)
{
    const auto &ca = a.chromeRects();
    const auto &cb = b.chromeRects();
    return sameRects(a.rect(), b.rect()) && ca.size() == cb.size()
           && std::equal(ca.begin(), ca.end(), cb.begin(), rectsEqualStandardized);
}

} // namespace

struct BrowserCaptureMetadata::Requests
{
    // Guards the three fields below; held only for their assignments, never with the page
    // finder's lock and never while a sample is taken.
    mutable std::mutex lock;
    std::optional<Request> pending;
    bool reading = false;
    bool missingPage = false;
};

BrowserCaptureMetadata::BrowserCaptureMetadata(ReadPage readPage,
                                               std::optional<CaptureBounds> display)
    : m_readPage(std::move(readPage))
    , m_display(display)
    , m_requests(std::make_unique<Requests>())
    , m_queue("Kestio.browserMetadata")
{}

BrowserCaptureMetadata::~BrowserCaptureMetadata() = default;

void BrowserCaptureMetadata::observe(double time,
                                     const CaptureWindowState &state,
                                     Size canvas,
                                     std::optional<Rect> capturedWindow)
{
    Request request = [this, time, state, canvas, capturedWindow] {
        return sample(time, state, canvas, capturedWindow);
    };
    {
        const std::lock_guard guard(m_requests->lock);
        if (m_requests->reading) {
            m_requests->pending = std::move(request);
            return;
        }
        m_requests->reading = true;
    }
    m_queue.post([this, request = std::move(request)]() mutable { run(std::move(request)); });
}

bool BrowserCaptureMetadata::wantsRetry() const
{
    const std::lock_guard guard(m_requests->lock);
    return m_requests->missingPage && !m_requests->reading;
}

void BrowserCaptureMetadata::run(Request request)
{
    for (;;) {
        const BrowserViewportSample sample = request();
        store(sample);
        const std::lock_guard guard(m_requests->lock);
        m_requests->missingPage = !sample.rect().has_value();
        if (!m_requests->pending) {
            m_requests->reading = false;
            return;
        }
        request = std::move(*m_requests->pending);
        m_requests->pending.reset();
    }
}

void BrowserCaptureMetadata::store(const BrowserViewportSample &sample)
{
    if (!m_samples.empty() && m_samples.back().time() == sample.time()) {
        m_samples.pop_back();
    }
    if (!m_samples.empty() && sameContent(m_samples.back(), sample)) {
        return;
    }
    m_samples.push_back(sample);
}

std::vector<BrowserViewportSample> BrowserCaptureMetadata::finish()
{
    return m_queue.run([this] { return m_samples; });
}

BrowserViewportSample
BrowserCaptureMetadata::sample(double time,
                               const CaptureWindowState &state,
                               Size canvas,
                               const std::optional<Rect> &capturedWindow) const
{
    if (!state.selectedWindowFrame) {
        return BrowserViewportSample(time, std::nullopt, {});
    }
    const Rect &window = *state.selectedWindowFrame;
    const std::optional<Rect> page = m_readPage(window);
    if (!m_display) {
        if (capturedWindow
            && (std::abs(capturedWindow->width() - window.width()) >= kSizeTolerance
                || std::abs(capturedWindow->height() - window.height()) >= kSizeTolerance)) {
            return BrowserViewportSample(time, std::nullopt, {});
        }
        return BrowserViewportSample(time,
                                     page ? CaptureSelection::normalized(*page, window, canvas)
                                          : std::nullopt,
                                     {});
    }
    const std::optional<Rect> rect = page ? m_display->normalized(*page) : std::nullopt;
    std::vector<Rect> chrome;
    if (state.windowBounds.isNull()) {
        // The window is off the display: nothing of it to hide.
    } else if (rect && !rect->isEmpty()) {
        chrome = excluding(*rect, state.windowBounds);
    } else {
        chrome = {state.windowBounds};
    }
    // std::set iterates in ascending numeric order.
    for (std::uint32_t id : state.inFront) {
        const auto target = state.targets.find(id);
        if (target == state.targets.end()) {
            continue;
        }
        std::vector<Rect> cut;
        for (const Rect &piece : chrome) {
            const std::vector<Rect> rest = excluding(target->second, piece);
            cut.insert(cut.end(), rest.begin(), rest.end());
        }
        chrome = std::move(cut);
    }
    return BrowserViewportSample(time, rect, std::move(chrome));
}

std::vector<Rect> BrowserCaptureMetadata::excluding(const Rect &r, const Rect &w)
{
    const Rect i = w.intersected(r);
    if (i.isEmpty()) {
        return {w};
    }
    const Rect candidates[] = {
        Rect(w.minX(), w.minY(), w.width(), i.minY() - w.minY()),
        Rect(w.minX(), i.maxY(), w.width(), w.maxY() - i.maxY()),
        Rect(w.minX(), i.minY(), i.minX() - w.minX(), i.height()),
        Rect(i.maxX(), i.minY(), w.maxX() - i.maxX(), i.height()),
    };
    std::vector<Rect> pieces;
    for (const Rect &c : candidates) {
        if (c.width() > 0 && c.height() > 0) {
            pieces.push_back(c);
        }
    }
    return pieces;
}

std::function<std::shared_ptr<BrowserCaptureMetadata>()>
BrowserCaptureMetadata::maker(const x11::WindowInfo &window,
                              const std::string &bundleIdentifier,
                              pid_t owner,
                              std::optional<Display> display)
{
    return [window, bundleIdentifier, owner, display]() -> std::shared_ptr<BrowserCaptureMetadata> {
        std::shared_ptr<BrowserViewport> finder =
            BrowserViewport::make(window, bundleIdentifier, owner);
        if (!finder) {
            return nullptr;
        }
        std::optional<CaptureBounds> bounds;
        if (display) {
            // The display's frame as it is when the recording starts.
            bounds = CaptureBounds{display->frame};
            if (const auto monitors = x11::readMonitors()) {
                for (const x11::MonitorInfo &monitor : *monitors) {
                    if (monitor.id == display->id) {
                        bounds = CaptureBounds{monitor.frame};
                    }
                }
            }
        }
        return std::make_shared<BrowserCaptureMetadata>(
            [finder](const Rect &windowFrame) { return finder->frame(windowFrame); },
            bounds);
    };
}

} // namespace kestio
