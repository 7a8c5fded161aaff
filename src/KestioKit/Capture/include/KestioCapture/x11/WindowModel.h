#pragma once

#include <KestioDomain/Geometry.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The X window model: every screen question of the capture side is answered here, from
// one pipelined snapshot of the server per call. Each thread uses a connection of its own
// to $DISPLAY, made on first use and made again when $DISPLAY changes or the server went.
namespace kestio::x11 {

// Window layers as the capture side ranks them: 0 is an ordinary application window.
inline constexpr int normalLayer = 0;
inline constexpr int utilityPanelLayer = 3;
inline constexpr int dockLayer = 20;
inline constexpr int notificationLayer = 25;
inline constexpr int popupLayer = 101;

struct WindowInfo
{
    // The client window (for an override-redirect window, the window itself).
    std::uint32_t id = 0;
    // Local owner process; 0 when unknown.
    pid_t pid = 0;
    // _NET_WM_NAME, else WM_NAME; none when the window has neither.
    std::optional<std::string> title;
    bool onScreen = false;
    bool overrideRedirect = false;
    bool desktopElement = false;
    bool notification = false;
    int layer = normalLayer;
    // _NET_WM_WINDOW_OPACITY as a fraction, when set.
    std::optional<double> alpha;
    Rect client;
    // The window manager's frame with decorations; the client when undecorated.
    Rect outer;
    // outer less _GTK_FRAME_EXTENTS: what is listed, captured and normalized against.
    Rect frame;
    // WM_TRANSIENT_FOR, 0 when none (root, None or itself count as none).
    std::uint32_t transientFor = 0;
    std::string wmInstance;
    std::string wmClass;
    std::optional<std::string> desktopFileID; // _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
};

struct MonitorInfo
{
    // The RandR monitor's name atom.
    std::uint32_t id = 0;
    std::string name;
    Rect frame;
    bool primary = false;
};

struct Snapshot
{
    // Listed windows, front to back.
    std::vector<WindowInfo> windows;
    std::vector<MonitorInfo> monitors;
};

enum class Detail {
    // What the per-frame window state needs: geometry, visibility, owner, title, opacity.
    State,
    // Everything the catalog needs besides.
    Full,
};

// None when no X server answers.
std::optional<Snapshot> readSnapshot(Detail detail = Detail::Full);
// One window looked up on its own, whether listed or not; none when it is gone.
std::optional<WindowInfo> readWindow(std::uint32_t id);
// WM_TRANSIENT_FOR of each window that has one.
std::vector<std::pair<std::uint32_t, std::uint32_t>>
readTransientParents(const std::vector<std::uint32_t> &ids);
std::optional<std::vector<MonitorInfo>> readMonitors();
// The primary monitor, else the first; 0 when none.
std::uint32_t mainDisplayID();

// Seconds of CLOCK_MONOTONIC: the uptime of the capture side.
double uptimeSeconds();
// kill(pid, 0) succeeds or fails only with EPERM.
bool processExists(pid_t pid);

} // namespace kestio::x11
