#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kestio::test {

// A private X server for one test: Xvfb on a free display (found with -displayfd), with
// openbox as window manager (for the _NET_ properties) and, when asked, xcompmgr. Points
// DISPLAY of this process at it. Clients started with `spawn` or `openWindow` are ended
// with the server. Main thread of the test.
class XServer
{
public:
    struct Options
    {
        int width = 1920;
        int height = 1080;
        bool windowManager = true;
        bool compositor = false;
        // Instead of Xvfb (which ignores `xrandr --setmonitor`): Xorg with the dummy driver,
        // 3840×1080, split into the RandR monitors "LEFT" (0,0) and "RIGHT" (1920,0), each
        // 1920×1080. Ignores width and height.
        bool twoMonitors = false;
        // Xvfb's -dpi (the screen's physical size, which Qt reads for its logical DPI);
        // none keeps Xvfb's default.
        std::optional<int> dpi = std::nullopt;
    };

    // One window of kestio_test_window, a separate process so that its owner is not the
    // test (the test process stands for the studio itself).
    struct WindowSpec
    {
        int x = 100;
        int y = 100;
        int width = 300;
        int height = 200;
        std::optional<std::string> title;
        // _NET_WM_WINDOW_TYPE suffix: "NORMAL", "DIALOG", "DOCK", "DESKTOP",
        // "NOTIFICATION", "UTILITY", … ; none leaves the window untyped.
        std::optional<std::string> type;
        std::optional<double> opacity;
        std::uint32_t transientFor = 0;
        // WM_TRANSIENT_FOR naming an earlier window of the same openWindow call (0 = the first).
        std::optional<int> transientForIndex;
        bool overrideRedirect = false;
        bool setPID = true;
        bool mapped = true;
        // WM_CLASS instance and class.
        std::string instance = "kestio-test-window";
        std::string wmClass = "KestioTestWindow";
        std::optional<std::string> gtkApplicationID;
        // _NET_WM_DESKTOP; none keeps the window manager's choice.
        std::optional<std::uint32_t> desktop;
        std::optional<std::string> gtkFrameExtents; // "left,right,top,bottom"
    };

    struct Window
    {
        pid_t pid = -1;
        std::uint32_t id = 0;
    };

    XServer();
    explicit XServer(Options options);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // ":N".
    const std::string &display() const { return m_display; }
    // True when Xvfb (and openbox, when asked for) are installed.
    static bool available();
    static bool available(const Options &options);

    // Starts an X client on this server; its output goes to /dev/null.
    pid_t spawn(const std::vector<std::string> &args,
                const std::vector<std::string> &environment = {});
    // Opens a window in a new process and waits until it exists (and is managed, when
    // mapped under the window manager, then raised in order). Extra windows of the same
    // process: `more`.
    Window openWindow(const WindowSpec &spec, const std::vector<WindowSpec> &more = {});
    // The ids of all windows of the last openWindow call, in spec order.
    const std::vector<std::uint32_t> &lastWindows() const { return m_lastWindows; }
    // Opens a mapped, titled window on a connection of this test process (so owned by
    // the test, which stands for the studio) and waits until it is managed.
    std::uint32_t openOwnWindow(int x, int y, int width, int height, const std::string &title);
    // Ends one client started here and waits for it.
    void stop(pid_t pid);
    // Runs a program to its end (xdotool, xprop, …) and gives its standard output.
    std::string run(const std::vector<std::string> &args);
    // Waits until the window manager manages `window` (it is in _NET_CLIENT_LIST).
    bool waitManaged(std::uint32_t window, int timeoutMs = 5000);
    // Waits until `window` and all its ancestors are mapped.
    bool waitViewable(std::uint32_t window, int timeoutMs = 5000);
    // Activates `window` through the window manager (as a pager would) and waits until it
    // tops the stacking order; openbox puts new windows it does not focus below the focused one.
    bool raise(std::uint32_t window, int timeoutMs = 5000);
    // Waits until no client list names `window`.
    bool waitGone(std::uint32_t window, int timeoutMs = 5000);

private:
    void shutdown();

    Options m_options;
    std::string m_display;
    std::string m_previousDisplay;
    bool m_hadDisplay = false;
    pid_t m_server = -1;
    std::filesystem::path m_xorgFolder;
    std::vector<pid_t> m_clients;
    std::vector<std::pair<pid_t, int>> m_inputs;
    std::vector<std::uint32_t> m_lastWindows;
    void *m_ownConnection = nullptr;
};

// The path of the kestio_test_window helper built beside the tests.
std::filesystem::path testWindowProgram();

} // namespace kestio::test
