#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/XServer.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kestio::test {

// A desktop with accessibility for one test: a private session bus, Xvfb with openbox
// and the accessibility bus launcher, and the suite's text windows started on demand.
// Everything stops with the object.
class AccessibilityEnvironment
{
public:
    AccessibilityEnvironment();
    ~AccessibilityEnvironment();

    static bool available();

    XServer &x() { return m_x; }

    struct Window
    {
        pid_t pid = -1;
        // The parts the toolkit reported, in screen pixels.
        std::map<std::string, Rect> parts;
    };
    // Starts the Qt or GTK window and waits until it is active and has reported.
    Window openQtWindow();
    std::optional<Window> openGtkWindow();

    // xdotool with the arguments.
    void xdotool(const std::vector<std::string> &args);
    // Moves the pointer to a screen point (relative moves, so raw motion is seen too).
    void movePointer(Point p);
    void click(Point p, int button = 1);

private:
    Window open(const std::string &program, const std::string &name);

    TempDir m_folder;
    std::string m_previousRuntime;
    PrivateBus m_bus;
    XServer m_x;
    int m_windows = 0;
};

} // namespace kestio::test
