#pragma once

#include <KestioDomain/Geometry.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kestio {

// One on-screen window as the interaction recorder sees it. A plain value.
struct InteractionWindow
{
    std::uint32_t id = 0;
    pid_t owner = 0;
    // 0 for ordinary application windows.
    int layer = 0;
    // Screen points; never empty.
    Rect frame;
    // Filled only for the other windows of the recorded windows' owners.
    std::optional<std::uint32_t> parentID;

    // The on-screen windows without desktop elements, front to back; empty without an X
    // server. Asks the server on the caller's thread (the recorder's: the main thread).
    static std::vector<InteractionWindow> visible(const std::set<std::uint32_t> &selectedWindows);

    friend bool operator==(const InteractionWindow &, const InteractionWindow &) = default;
};

// Which windows, applications or display a recording follows, and how a screen point or
// rectangle becomes a point of the captured frame (unit square, origin top left). A value
// made by the capture selection and kept by the interaction recorder for its life; the
// normalizers may be called on any thread.
struct InteractionScope
{
    // The recorder's answer for the keyboard focus.
    struct KeyboardFocus
    {
        std::uint32_t window = 0;
        Point point;
        std::optional<Rect> selection;
        bool verifiedControl = false;
        bool isCaret = false;

        friend bool operator==(const KeyboardFocus &, const KeyboardFocus &) = default;
    };

    std::set<std::uint32_t> windowIDs;
    std::set<pid_t> applicationPIDs;
    bool wholeDisplay = false;
    std::function<std::optional<Rect>(const Rect &)> normalizeRect;
    std::function<std::optional<Point>(Point)> normalize;

    // Windows of the studio itself never count. Defaults to this process.
    pid_t ownPID = 0;

    // The studio's process.
    pid_t studioPID() const;
    bool contains(const InteractionWindow &window) const;
    // The normalized point and the recorded window under it (none over a bare desktop of a
    // whole-display scope); none when the point is not over recorded content.
    std::optional<std::pair<Point, std::optional<InteractionWindow>>>
    pointer(Point at, const std::vector<InteractionWindow> &windows) const;
    // The recorded window holding the focus of `owner`, from the accessibility frame of its
    // focused window when there is one.
    std::optional<InteractionWindow>
    focusedWindow(pid_t owner,
                  const std::optional<Rect> &frame,
                  const std::vector<InteractionWindow> &windows) const;
    bool containsEntirely(const Rect &rect, const Rect &frame) const;
    std::optional<Rect> normalized(const Rect &rect) const;
};

// How long the same front window has been seen without interruption. A plain value of the
// interaction recorder (main thread).
struct InteractionFocusContinuity
{
    // Observations further apart than this start a new span.
    static constexpr double maximumGap = 0.25;

    std::optional<std::uint32_t> window;
    double since = std::numeric_limits<double>::infinity();
    double lastSeen = -std::numeric_limits<double>::infinity();

    void observe(std::optional<std::uint32_t> frontWindow, double uptime);
    void reset() { *this = InteractionFocusContinuity{}; }

    friend bool operator==(const InteractionFocusContinuity &,
                           const InteractionFocusContinuity &) = default;
};

} // namespace kestio
