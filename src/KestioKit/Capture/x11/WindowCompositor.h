#pragma once

#include <KestioCapture/CaptureSelection.h>
#include <KestioDomain/Geometry.h>

#include <QImage>

#include <memory>
#include <optional>

namespace kestio::x11 {

// One picture of a stream's content.
struct Grab
{
    // BGRA in memory: premultiplied ARGB with a transparent background, or RGB32 on the
    // display's fast path, whose pad byte is the server's (convert before painting with it).
    // Backed by a shared-memory buffer of the compositor's pool, which is free again once
    // the last copy of the image is gone.
    QImage image;
    // CLOCK_MONOTONIC seconds at the grab.
    double displayTime = 0;
    // The captured window's frame in screen points as read in the same tick.
    std::optional<Rect> capturedWindow;
};

// Kestio's own compositor of the windows a content filter names. It redirects the root's
// children automatically (beside any compositing manager), names each top level's pixmap,
// lays them bottom to top with XRender onto a cleared 32-bit canvas (an independent window
// scaled into it, top left, aspect kept) and reads the canvas with one SHM request.
// XDamage says when anything drawn has changed. Owns its own XCB connection, its canvas
// and its buffer pool; used by one thread at a time.
class WindowCompositor
{
public:
    // Throws CaptureFailure (sourceUnavailable without a server or the extensions).
    WindowCompositor(const ContentFilter &filter, const StreamConfiguration &configuration);
    ~WindowCompositor();
    WindowCompositor(const WindowCompositor &) = delete;
    WindowCompositor &operator=(const WindowCompositor &) = delete;

    // Reads the events that arrived; true when something drawn changed since the last grab.
    bool pollChanges();
    // A picture now; none when no buffer of the pool is free or nothing can be drawn yet.
    std::optional<Grab> grab();
    // The last grab found every buffer of the pool held.
    bool starved() const;
    // The connection broke (the server went away).
    bool broken() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio::x11
