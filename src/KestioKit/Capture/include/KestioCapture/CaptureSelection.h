#pragma once

#include <KestioCapture/CaptureWindowState.h>
#include <KestioCapture/InteractionScope.h>
#include <KestioCapture/SourceCatalog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio {

class BrowserCaptureMetadata;

// What one capture stream shows; the capture engine executes it on X11 by compositing the
// listed windows.
struct ContentFilter
{
    enum class Kind {
        // One window on its own, whatever covers it.
        IndependentWindow,
        // A display showing only the listed windows.
        DisplayIncludingWindows,
        // A display showing only the windows of the listed applications.
        DisplayIncludingApplications,
        // A display showing everything but the windows of the listed applications.
        DisplayExcludingApplications,
    };

    Kind kind = Kind::IndependentWindow;
    std::uint32_t displayID = 0;
    Rect displayFrame;
    std::vector<std::uint32_t> windows;
    std::vector<pid_t> applications;
    // Moot on X11 (no menu bar of the system's own); kept as chosen.
    bool includeMenuBar = false;
    // Screen points to pixels: 1 on X11.
    double pointPixelScale = 1;

    friend bool operator==(const ContentFilter &, const ContentFilter &) = default;
};

// How one stream delivers frames.
struct StreamConfiguration
{
    int width = 0;
    int height = 0;
    double minimumFrameInterval = 1.0 / 30;
    std::string streamName;
    // 'BGRA': 32-bit blue, green, red, alpha.
    std::uint32_t pixelFormat = 0x42475241;
    bool transparentBackground = true;
    int queueDepth = 5;
    bool includeChildWindows = true;
    bool ignoreShadowsSingleWindow = false;
    bool ignoreGlobalClipSingleWindow = false;
    bool scalesToFit = false;
    bool preservesAspectRatio = false;
    bool capturesAudio = false;
    bool captureMicrophone = false;
    bool showsCursor = false;

    friend bool operator==(const StreamConfiguration &, const StreamConfiguration &) = default;
};

// Everything one recording or preview needs to know about what it captures. An immutable
// value made on the main thread; its stored functions keep only plain values and may be
// called on any thread (`read` on the capture queue for every frame).
class CaptureSelection
{
public:
    ContentFilter primary;
    std::optional<ContentFilter> secondary;
    InteractionScope interactionScope;
    std::function<std::optional<CaptureWindowState>()> read;
    int width = 0;
    int height = 0;
    bool independentWindow = false;
    // The browser page sampler's maker, for windows only; called once on the main thread
    // when a recording starts, it gives none when the window is not a followable browser's.
    std::function<std::shared_ptr<BrowserCaptureMetadata>()> makeBrowserMetadata;

    // Failures are CaptureFailure (invalidScope; permission is always granted on X11).
    static CaptureSelection window(const x11::WindowInfo &window,
                                   const CatalogApplication *owner,
                                   const CatalogApplication *additional,
                                   const x11::MonitorInfo &display,
                                   const std::vector<x11::WindowInfo> &windows);
    static CaptureSelection application(const CatalogApplication &application,
                                        const CatalogApplication *additional,
                                        const x11::MonitorInfo &display);
    // The studio's own windows are always left out, by its process, also those it opens
    // later; `excluding` adds another application.
    static CaptureSelection display(const x11::MonitorInfo &display,
                                    const CatalogApplication *excluding);

    StreamConfiguration configuration(bool secondaryStream) const;

    static std::optional<Point> normalized(Point point, const Rect &frame, Size canvas);
    static std::optional<Rect> normalized(const Rect &rect, const Rect &frame, Size canvas);
    // The window's frame now, when it is on screen and owned by `owner`.
    static std::optional<Rect> windowFrame(std::uint32_t window, pid_t owner);
    // Truncate, round down to even, at least 2, longer side at most 4096.
    static std::pair<int, int> pixelSize(const Rect &frame, double pointPixelScale);
};

} // namespace kestio
