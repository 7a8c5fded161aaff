#include "KestioTestSupport/XServer.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio::test {

namespace {

using namespace std::chrono_literals;

struct Spawned
{
    pid_t pid = -1;
    int out = -1; // read end of its standard output, when asked for
    int in = -1;  // write end of its standard input, when asked for
};

std::vector<std::string> environmentWith(const std::vector<std::string> &extra)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    for (const std::string &entry : extra) {
        const auto key = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string &e) { return e.starts_with(key); });
        env.push_back(entry);
    }
    return env;
}

Spawned spawnProcess(const std::vector<std::string> &args,
                     const std::vector<std::string> &extraEnv,
                     bool captureOut,
                     bool pipeIn,
                     int keepFd = -1)
{
    std::vector<std::string> argStore = args;
    std::vector<char *> argv;
    for (std::string &a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore = environmentWith(extraEnv);
    std::vector<char *> envp;
    for (std::string &e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    if ((captureOut && ::pipe2(out, O_CLOEXEC) != 0) || (pipeIn && ::pipe2(in, O_CLOEXEC) != 0)) {
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeIn) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (captureOut) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    const char *log = std::getenv("KESTIO_TEST_XLOG");
    posix_spawn_file_actions_addopen(&actions,
                                     2,
                                     log ? log : "/dev/null",
                                     O_WRONLY | O_APPEND | O_CREAT,
                                     0600);
    if (keepFd >= 0) {
        // dup2 onto itself clears close-on-exec in the child.
        posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
    }
    Spawned s;
    const int rc = posix_spawnp(&s.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (captureOut) {
        ::close(out[1]);
        s.out = out[0];
    }
    if (pipeIn) {
        ::close(in[0]);
        s.in = in[1];
    }
    if (rc != 0) {
        if (s.out >= 0) {
            ::close(s.out);
        }
        if (s.in >= 0) {
            ::close(s.in);
        }
        throw std::runtime_error("cannot start " + args.front());
    }
    return s;
}

// Reads lines until `last` (any line when empty) or end of file, waiting at most `timeout`.
std::vector<std::string>
readLines(int fd, const std::string &last, std::chrono::milliseconds timeout)
{
    std::vector<std::string> lines;
    std::string current;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1) {
            break;
        }
        if (c != '\n') {
            current.push_back(c);
            continue;
        }
        lines.push_back(current);
        if (last.empty() || current == last) {
            break;
        }
        current.clear();
    }
    return lines;
}

bool executable(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (::access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

struct Connection
{
    explicit Connection(const std::string &display)
        : c(xcb_connect(display.c_str(), nullptr))
    {}
    ~Connection() { xcb_disconnect(c); }
    xcb_connection_t *c;
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_atom_t atom(const char *name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    std::vector<uint32_t> cardinals(xcb_window_t w, xcb_atom_t property) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(
                c,
                xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                nullptr),
            &std::free);
        if (!r || r->format != 32) {
            return {};
        }
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
        return {v, v + xcb_get_property_value_length(r.get()) / 4};
    }
    bool viewable(xcb_window_t w) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr),
            &std::free);
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

void endProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(5ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

std::filesystem::path testWindowProgram()
{
    return KESTIO_TEST_WINDOW;
}

bool XServer::available()
{
    return available(Options{});
}

bool XServer::available(const Options &options)
{
    if (options.twoMonitors
        && (!executable("Xorg") || !executable("xrandr")
            || ::access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)) {
        return false;
    }
    return executable("Xvfb") && (!options.windowManager || executable("openbox"))
           && (!options.compositor || executable("xcompmgr"));
}

XServer::XServer()
    : XServer(Options{})
{}

XServer::XServer(Options options)
    : m_options(options)
{
    if (const char *d = std::getenv("DISPLAY")) {
        m_hadDisplay = true;
        m_previousDisplay = d;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    const std::string screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    std::vector<std::string> command{"Xvfb",
                                     "-displayfd",
                                     std::to_string(fds[1]),
                                     "-screen",
                                     "0",
                                     screen,
                                     "-nolisten",
                                     "tcp",
                                     "+extension",
                                     "Composite",
                                     "+extension",
                                     "RANDR"};
    if (options.dpi) {
        command.insert(command.end(), {"-dpi", std::to_string(*options.dpi)});
    }
    if (options.twoMonitors) {
        std::string folder =
            (std::filesystem::temp_directory_path() / "kestio-xorg-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            ::close(fds[0]);
            ::close(fds[1]);
            throw std::runtime_error("cannot make a folder for Xorg");
        }
        m_xorgFolder = folder;
        std::filesystem::create_directory(m_xorgFolder / "conf.d");
        std::ofstream(m_xorgFolder / "xorg.conf")
            << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam "
               "65536\nEndSection\n"
               "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n  "
               "VertRefresh 5.0-200.0\n"
               "EndSection\n"
               "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor "
               "\"monitor\"\n"
               "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual 3840 1080\n"
               "  EndSubSection\nEndSection\n";
        command = {"Xorg",
                   "-displayfd",
                   std::to_string(fds[1]),
                   "-config",
                   (m_xorgFolder / "xorg.conf").string(),
                   "-configdir",
                   (m_xorgFolder / "conf.d").string(),
                   "-logfile",
                   (m_xorgFolder / "log").string(),
                   "-noreset",
                   "-nolisten",
                   "tcp"};
    }
    Spawned server;
    try {
        server = spawnProcess(command, {}, false, false, fds[1]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    m_server = server.pid;
    const auto lines = readLines(fds[0], "", 10s);
    ::close(fds[0]);
    if (lines.empty() || lines.front().empty()) {
        endProcess(m_server);
        throw std::runtime_error("the X server gave no display number");
    }
    m_display = ":" + lines.front();
    ::setenv("DISPLAY", m_display.c_str(), 1);
    if (options.twoMonitors) {
        run({"xrandr", "--fb", "3840x1080"});
        run({"xrandr", "--setmonitor", "LEFT", "1920/508x1080/286+0+0", "DUMMY0"});
        run({"xrandr", "--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"});
    }

    if (options.windowManager) {
        m_clients.push_back(spawnProcess({"openbox", "--sm-disable"},
                                         {"XDG_DATA_DIRS=/usr/local/share:/usr/share"},
                                         false,
                                         false)
                                .pid);
        Connection conn(m_display);
        const xcb_atom_t check = conn.atom("_NET_SUPPORTING_WM_CHECK");
        const xcb_atom_t list = conn.atom("_NET_CLIENT_LIST_STACKING");
        if (!conn.ok()
            || !waitFor(
                [&] {
                    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
                        xcb_get_property_reply(conn.c,
                                               xcb_get_property(conn.c,
                                                                0,
                                                                conn.root(),
                                                                list,
                                                                XCB_GET_PROPERTY_TYPE_ANY,
                                                                0,
                                                                1),
                                               nullptr),
                        &std::free);
                    return !conn.cardinals(conn.root(), check).empty() && r
                           && r->type != XCB_ATOM_NONE;
                },
                10000)) {
            int status = 0;
            const bool ended = ::waitpid(m_clients.back(), &status, WNOHANG) == m_clients.back();
            const std::string why = "openbox did not start on " + m_display
                                    + (conn.ok() ? "" : " (no connection)")
                                    + (ended ? " (exited " + std::to_string(status) + ")" : "");
            shutdown();
            throw std::runtime_error(why);
        }
        // openbox announces itself before it handles map requests: it is ready once it
        // manages a probe window.
        bool managed = false;
        for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
            const xcb_window_t probe = xcb_generate_id(conn.c);
            xcb_create_window(conn.c,
                              XCB_COPY_FROM_PARENT,
                              probe,
                              conn.root(),
                              0,
                              0,
                              10,
                              10,
                              0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT,
                              0,
                              nullptr);
            xcb_map_window(conn.c, probe);
            xcb_flush(conn.c);
            managed = waitFor(
                [&] {
                    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> r(
                        xcb_get_window_attributes_reply(conn.c,
                                                        xcb_get_window_attributes(conn.c, probe),
                                                        nullptr),
                        &std::free);
                    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
                },
                500);
            xcb_destroy_window(conn.c, probe);
            xcb_flush(conn.c);
        }
        if (!managed) {
            shutdown();
            throw std::runtime_error("openbox manages no window");
        }
    }
    if (options.compositor) {
        m_clients.push_back(spawnProcess({"xcompmgr"}, {}, false, false).pid);
        Connection conn(m_display);
        const xcb_atom_t owner = conn.atom("_NET_WM_CM_S0");
        const bool owned = waitFor(
            [&] {
                std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
                    xcb_get_selection_owner_reply(conn.c,
                                                  xcb_get_selection_owner(conn.c, owner),
                                                  nullptr),
                    &std::free);
                return r && r->owner != XCB_NONE;
            },
            10000);
        if (!owned) {
            shutdown();
            throw std::runtime_error("xcompmgr did not start");
        }
    }
}

XServer::~XServer()
{
    shutdown();
}

void XServer::shutdown()
{
    if (m_ownConnection) {
        xcb_disconnect(static_cast<xcb_connection_t *>(m_ownConnection));
        m_ownConnection = nullptr;
    }
    for (auto &[pid, fd] : m_inputs) {
        ::close(fd);
    }
    m_inputs.clear();
    for (auto it = m_clients.rbegin(); it != m_clients.rend(); ++it) {
        endProcess(*it);
    }
    m_clients.clear();
    if (m_server > 0) {
        endProcess(m_server);
        m_server = -1;
    }
    if (!m_xorgFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_xorgFolder, ec);
        m_xorgFolder.clear();
    }
    if (m_hadDisplay) {
        ::setenv("DISPLAY", m_previousDisplay.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

pid_t XServer::spawn(const std::vector<std::string> &args,
                     const std::vector<std::string> &environment)
{
    std::vector<std::string> env = environment;
    env.push_back("DISPLAY=" + m_display);
    const pid_t pid = spawnProcess(args, env, false, false).pid;
    m_clients.push_back(pid);
    return pid;
}

XServer::Window XServer::openWindow(const WindowSpec &first, const std::vector<WindowSpec> &more)
{
    std::vector<std::string> args{testWindowProgram().string()};
    std::vector<WindowSpec> specs{first};
    specs.insert(specs.end(), more.begin(), more.end());
    for (const WindowSpec &s : specs) {
        args.push_back("--window");
        args.push_back(std::to_string(s.x) + "," + std::to_string(s.y) + ","
                       + std::to_string(s.width) + "," + std::to_string(s.height));
        if (s.title) {
            args.insert(args.end(), {"--title", *s.title});
        }
        if (s.type) {
            args.insert(args.end(), {"--type", *s.type});
        }
        if (s.opacity) {
            args.insert(args.end(), {"--opacity", std::to_string(*s.opacity)});
        }
        if (s.transientFor) {
            args.insert(args.end(), {"--transient", std::to_string(s.transientFor)});
        }
        if (s.transientForIndex) {
            args.insert(args.end(), {"--transient", "@" + std::to_string(*s.transientForIndex)});
        }
        if (s.overrideRedirect) {
            args.push_back("--override");
        }
        if (!s.setPID) {
            args.push_back("--no-pid");
        }
        if (!s.mapped) {
            args.push_back("--unmapped");
        }
        args.insert(args.end(), {"--class", s.instance + "," + s.wmClass});
        if (s.gtkApplicationID) {
            args.insert(args.end(), {"--gtk-app", *s.gtkApplicationID});
        }
        if (s.desktop) {
            args.insert(args.end(), {"--desktop", std::to_string(*s.desktop)});
        }
        if (s.gtkFrameExtents) {
            args.insert(args.end(), {"--frame-extents", *s.gtkFrameExtents});
        }
    }
    Spawned p = spawnProcess(args, {"DISPLAY=" + m_display}, true, true);
    m_clients.push_back(p.pid);
    m_inputs.emplace_back(p.pid, p.in);
    // The helper ends when this end of its input closes, also when the test dies; the
    // descriptor is left open on purpose for the helper's life.
    const auto lines = readLines(p.out, "ready", 10s);
    ::close(p.out);
    if (lines.empty() || lines.back() != "ready") {
        throw std::runtime_error("kestio_test_window did not open its windows");
    }
    m_lastWindows.clear();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        m_lastWindows.push_back(static_cast<std::uint32_t>(std::stoul(lines[i])));
    }
    for (std::size_t i = 0; i < specs.size() && i < m_lastWindows.size(); ++i) {
        if (m_options.windowManager && specs[i].mapped && !specs[i].overrideRedirect) {
            waitManaged(m_lastWindows[i]);
            const std::string type = specs[i].type.value_or("NORMAL");
            if (!specs[i].desktop) {
                // Listed by the window manager is not yet shown: its frame maps after.
                waitViewable(m_lastWindows[i]);
            }
            if ((type == "NORMAL" || type == "DIALOG" || type == "UTILITY") && !specs[i].desktop) {
                raise(m_lastWindows[i], 2000);
            }
        }
    }
    return {p.pid, m_lastWindows.empty() ? 0 : m_lastWindows.front()};
}

std::uint32_t XServer::openOwnWindow(int x, int y, int width, int height, const std::string &title)
{
    if (!m_ownConnection) {
        m_ownConnection = xcb_connect(m_display.c_str(), nullptr);
    }
    auto *c = static_cast<xcb_connection_t *>(m_ownConnection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t background = 0x884422;
    xcb_create_window(c,
                      XCB_COPY_FROM_PARENT,
                      w,
                      screen->root,
                      static_cast<int16_t>(x),
                      static_cast<int16_t>(y),
                      static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height),
                      0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual,
                      XCB_CW_BACK_PIXEL,
                      &background);
    xcb_change_property(c,
                        XCB_PROP_MODE_REPLACE,
                        w,
                        XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING,
                        8,
                        static_cast<uint32_t>(title.size()),
                        title.data());
    const uint32_t hints[18] = {1u | 4u, 0, 0, 0, 0};
    xcb_change_property(c,
                        XCB_PROP_MODE_REPLACE,
                        w,
                        XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS,
                        32,
                        18,
                        hints);
    xcb_map_window(c, w);
    xcb_flush(c);
    if (m_options.windowManager) {
        waitManaged(w);
        waitViewable(w);
        raise(w);
    }
    return w;
}

void XServer::stop(pid_t pid)
{
    const auto it = std::find(m_clients.begin(), m_clients.end(), pid);
    if (it == m_clients.end()) {
        return;
    }
    m_clients.erase(it);
    endProcess(pid);
    for (auto input = m_inputs.begin(); input != m_inputs.end(); ++input) {
        if (input->first == pid) {
            ::close(input->second);
            m_inputs.erase(input);
            break;
        }
    }
}

std::string XServer::run(const std::vector<std::string> &args)
{
    Spawned p = spawnProcess(args, {"DISPLAY=" + m_display}, true, false);
    std::string out;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(p.out, buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(p.out);
    ::waitpid(p.pid, nullptr, 0);
    return out;
}

bool XServer::waitManaged(std::uint32_t window, int timeoutMs)
{
    Connection conn(m_display);
    const xcb_atom_t list = conn.atom("_NET_CLIENT_LIST_STACKING");
    return waitFor(
        [&] {
            const auto ids = conn.cardinals(conn.root(), list);
            return std::find(ids.begin(), ids.end(), window) != ids.end();
        },
        timeoutMs);
}

bool XServer::waitViewable(std::uint32_t window, int timeoutMs)
{
    Connection conn(m_display);
    return waitFor([&] { return conn.viewable(window); }, timeoutMs);
}

bool XServer::raise(std::uint32_t window, int timeoutMs)
{
    Connection conn(m_display);
    const xcb_atom_t active = conn.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t list = conn.atom("_NET_CLIENT_LIST_STACKING");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = active;
    message.data.data32[0] = 2; // from a pager: always honoured
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(conn.c,
                   0,
                   conn.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(conn.c);
    const xcb_atom_t transientFor = XCB_ATOM_WM_TRANSIENT_FOR;
    const xcb_atom_t windowType = conn.atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = conn.atom("_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t dialog = conn.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t utility = conn.atom("_NET_WM_WINDOW_TYPE_UTILITY");
    return waitFor(
        [&] {
            // Its own transients stay above it.
            const auto ids = conn.cardinals(conn.root(), list);
            const auto at = std::find(ids.begin(), ids.end(), window);
            if (at == ids.end()) {
                return false;
            }
            return std::all_of(at + 1, ids.end(), [&](std::uint32_t above) {
                const auto parent = conn.cardinals(above, transientFor);
                if (!parent.empty() && parent.front() == window) {
                    return true;
                }
                // Docks and notifications live in a higher layer.
                const auto types = conn.cardinals(above, windowType);
                return !types.empty() && types.front() != normal && types.front() != dialog
                       && types.front() != utility;
            });
        },
        timeoutMs);
}

bool XServer::waitGone(std::uint32_t window, int timeoutMs)
{
    Connection conn(m_display);
    const xcb_atom_t list = conn.atom("_NET_CLIENT_LIST_STACKING");
    return waitFor(
        [&] {
            const auto ids = conn.cardinals(conn.root(), list);
            return std::find(ids.begin(), ids.end(), window) == ids.end();
        },
        timeoutMs);
}

} // namespace kestio::test
