#pragma once

#include <KestioCapture/x11/WindowModel.h>
#include <KestioDomain/Geometry.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <sys/types.h>

namespace kestio {

// The rectangle of one display, to express other screen rectangles as its fractions.
struct CaptureBounds
{
    Rect display;

    // R ∩ display as fractions of the display (unit square, origin top left); none when
    // they do not meet or the display has no area.
    std::optional<Rect> normalized(const Rect &rect) const;
};

// A snapshot of the recorded window and of the windows of the application recorded with it.
// A plain value; `read` may run on any thread, on that thread's X connection.
struct CaptureWindowState
{
    bool sourceExists = false;
    // The additional application's visible windows, as fractions of the display.
    std::map<std::uint32_t, Rect> targets;
    // The recorded window's part on the display as fractions; null when not found.
    Rect windowBounds = Rect::null();
    // The additional application's windows in front of the recorded one.
    std::set<std::uint32_t> inFront;
    // The recorded window's whole frame in screen points; none when not found.
    std::optional<Rect> selectedWindowFrame;

    // None when the window list cannot be read.
    static std::optional<CaptureWindowState>
    read(std::uint32_t windowID, pid_t owner, pid_t target, const CaptureBounds &bounds);
    // The same from a window list, front to back.
    static CaptureWindowState fromWindows(const std::vector<x11::WindowInfo> &windows,
                                          std::uint32_t windowID,
                                          pid_t owner,
                                          pid_t target,
                                          const CaptureBounds &bounds);

    friend bool operator==(const CaptureWindowState &, const CaptureWindowState &) = default;
};

} // namespace kestio
