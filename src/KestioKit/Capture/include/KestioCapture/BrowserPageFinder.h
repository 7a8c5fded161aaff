#pragma once

#include <KestioCapture/x11/WindowModel.h>
#include <KestioDomain/Geometry.h>

#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace kestio {

// The page finder of one recorded browser window: finds, over the accessibility bus, the
// element that shows the web page, keeps it between samples and answers the page's rectangle
// on screen. Made on the main thread when a window recording starts (with a connection that
// is closed again); `frame` opens a connection of its own on the thread that asks, in the
// studio the "Kestio.browserMetadata" queue. Owns that connection and the found element.
class BrowserViewport
{
public:
    // None when the owner is not a known browser, accessibility is off, or the window
    // matches no single accessible window of the owner.
    static std::shared_ptr<BrowserViewport>
    make(const x11::WindowInfo &window, const std::string &bundleIdentifier, pid_t owner);
    ~BrowserViewport();
    BrowserViewport(const BrowserViewport &) = delete;
    BrowserViewport &operator=(const BrowserViewport &) = delete;

    // The page's visible part on screen for the window's current frame, or none. Calls from
    // several threads are served one after another.
    std::optional<Rect> frame(const Rect &windowFrame);

    // What the last search cost: elements visited and accessibility calls made.
    struct SearchCost
    {
        int elements = 0;
        int calls = 0;
    };
    SearchCost lastSearch();

    // A listed identifier, or one followed by "." and more, in any letter case.
    static bool isBrowser(const std::string &bundleIdentifier);

private:
    struct Impl;
    explicit BrowserViewport(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio
