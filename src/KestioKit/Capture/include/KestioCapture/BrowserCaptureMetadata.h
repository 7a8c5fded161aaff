#pragma once

#include <KestioApplication/SerialQueue.h>
#include <KestioCapture/CaptureWindowState.h>
#include <KestioDomain/BrowserViewportSample.h>
#include <KestioDomain/Geometry.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kestio {

// The browser page sampler of one window recording: turns the page finder's answers into
// BrowserViewportSample values in source time, on its own serial queue
// "Kestio.browserMetadata". The capture queue only hands it requests and never waits for a
// sample: a request that arrives while one is taken waits, replaced by any newer one. Owns
// the queue and the samples (touched only there).
class BrowserCaptureMetadata
{
public:
    // Window frame on screen → the page rectangle on screen, or none. Runs on the queue.
    using ReadPage = std::function<std::optional<Rect>(const Rect &windowFrame)>;

    // `display` is set when the window is recorded with an additional application, so the
    // canvas is the whole display.
    BrowserCaptureMetadata(ReadPage readPage, std::optional<CaptureBounds> display);
    ~BrowserCaptureMetadata();
    BrowserCaptureMetadata(const BrowserCaptureMetadata &) = delete;
    BrowserCaptureMetadata &operator=(const BrowserCaptureMetadata &) = delete;

    // Asks for a sample and returns at once; from any thread. `capturedWindow` is the
    // captured frame's window rectangle on screen when the frame carries one.
    void observe(double time,
                 const CaptureWindowState &state,
                 Size canvas,
                 std::optional<Rect> capturedWindow);

    // The last sample taken found no page and no sample is being taken: the sink's source
    // check asks again.
    bool wantsRetry() const;

    // Waits for the requests taken so far and gives the samples; once, after the movie.
    std::vector<BrowserViewportSample> finish();

    // The samples were taken on a display-sized canvas.
    bool onDisplay() const { return m_display.has_value(); }

    // One sample; no state of the sampler is touched besides calling `readPage`.
    BrowserViewportSample sample(double time,
                                 const CaptureWindowState &state,
                                 Size canvas,
                                 const std::optional<Rect> &capturedWindow) const;

    // The pieces of W less R, in the order above, below, left, right (y down).
    static std::vector<Rect> excluding(const Rect &r, const Rect &w);

    // The maker a window selection carries: the page finder for the window, and when there
    // is one a sampler reading it; none otherwise. `display` is the display's identifier and
    // frame when the window is recorded with an additional application.
    struct Display
    {
        std::uint32_t id = 0;
        Rect frame;
    };
    static std::function<std::shared_ptr<BrowserCaptureMetadata>()>
    maker(const x11::WindowInfo &window,
          const std::string &bundleIdentifier,
          pid_t owner,
          std::optional<Display> display);

private:
    struct Requests;
    using Request = std::function<BrowserViewportSample()>;

    void run(Request request);
    void store(const BrowserViewportSample &sample);

    const ReadPage m_readPage;
    const std::optional<CaptureBounds> m_display;
    const std::unique_ptr<Requests> m_requests;
    std::vector<BrowserViewportSample> m_samples;
    // Last, so it is stopped before the state its jobs use goes away.
    SerialQueue m_queue;
};

} // namespace kestio
