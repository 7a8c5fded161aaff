#include "AccessibilityEnvironment.h"

#include <KestioTestSupport/EventLoop.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace kestio::test {

namespace {

XServer::Options desktop()
{
    XServer::Options options;
    options.width = 1280;
    options.height = 800;
    return options;
}

// A runtime folder of the test's own. The launcher keeps IsEnabled in GSettings, which the
// private bus keeps in memory rather than in the user's settings.
const std::filesystem::path &isolate(const TempDir &folder)
{
    const auto path = folder.path() / "runtime";
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    return folder.path();
}

} // namespace

bool AccessibilityEnvironment::available()
{
    return XServer::available() && ::access("/usr/libexec/at-spi-bus-launcher", X_OK) == 0
           && ::access("/usr/bin/xdotool", X_OK) == 0;
}

AccessibilityEnvironment::AccessibilityEnvironment()
    : m_previousRuntime(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "")
    , m_bus(isolate(m_folder))
    , m_x(desktop())
{
    m_x.spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    // The launcher owns org.a11y.Bus once it answers GetAddress.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string address = m_x.run({"busctl",
                                             "--user",
                                             "call",
                                             "org.a11y.Bus",
                                             "/org/a11y/bus",
                                             "org.a11y.Bus",
                                             "GetAddress"});
        if (address.rfind("s \"", 0) == 0) {
            m_x.run({"busctl",
                     "--user",
                     "set-property",
                     "org.a11y.Bus",
                     "/org/a11y/bus",
                     "org.a11y.Status",
                     "IsEnabled",
                     "b",
                     "true"});
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the accessibility bus launcher did not start");
}

AccessibilityEnvironment::~AccessibilityEnvironment()
{
    if (m_previousRuntime.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
    } else {
        ::setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
    }
}

AccessibilityEnvironment::Window AccessibilityEnvironment::open(const std::string &program,
                                                                const std::string &name)
{
    const auto report = m_folder.path() / (name + std::to_string(++m_windows) + ".txt");
    Window window;
    window.pid =
        m_x.spawn({program, report.string()},
                  {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "NO_AT_BRIDGE=0", "GTK_A11Y=atspi"});
    for (int attempt = 0; attempt < 200 && !std::filesystem::exists(report); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(report);
    std::string part;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    while (in >> part >> x >> y >> width >> height) {
        window.parts[part] = Rect{x, y, width, height};
    }
    if (window.parts.empty()) {
        throw std::runtime_error(program + " did not become active");
    }
    return window;
}

AccessibilityEnvironment::Window AccessibilityEnvironment::openQtWindow()
{
    return open(KESTIO_QT_TEXT_WINDOW, "qt");
}

std::optional<AccessibilityEnvironment::Window> AccessibilityEnvironment::openGtkWindow()
{
#ifdef KESTIO_GTK_TEXT_WINDOW
    return open(KESTIO_GTK_TEXT_WINDOW, "gtk");
#else
    return std::nullopt;
#endif
}

void AccessibilityEnvironment::xdotool(const std::vector<std::string> &args)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    m_x.run(command);
}

void AccessibilityEnvironment::movePointer(Point p)
{
    // Absolute moves make no raw motion; go to the corner, then move relatively.
    xdotool({"mousemove", "--sync", "0", "0"});
    xdotool({"mousemove_relative", "--sync", std::to_string(int(p.x)), std::to_string(int(p.y))});
}

void AccessibilityEnvironment::click(Point p, int button)
{
    movePointer(p);
    xdotool({"click", std::to_string(button)});
}

} // namespace kestio::test
