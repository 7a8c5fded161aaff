#include "ChromiumDesktop.h"

#include <KestioCapture/RecordingInteractionAccess.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio::test {

namespace {

constexpr const char *kChromium = "/usr/bin/chromium";

XServer::Options desktop()
{
    XServer::Options options;
    options.width = 1280;
    options.height = 800;
    return options;
}

std::filesystem::path runtimeFolder(const TempDir &folder)
{
    const auto path = folder.path() / "runtime";
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    return path;
}

} // namespace

bool ChromiumDesktop::available()
{
    return XServer::available() && ::access("/usr/libexec/at-spi-bus-launcher", X_OK) == 0
           && ::access(kChromium, X_OK) == 0 && ::access("/usr/bin/xdotool", X_OK) == 0;
}

ChromiumDesktop::ChromiumDesktop()
    : m_previousRuntime(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "")
    , m_bus((::setenv("XDG_RUNTIME_DIR", runtimeFolder(m_folder).c_str(), 1), m_folder.path()))
    , m_x(desktop())
{
    m_x.spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string address = m_x.run({"busctl",
                                             "--user",
                                             "call",
                                             "org.a11y.Bus",
                                             "/org/a11y/bus",
                                             "org.a11y.Bus",
                                             "GetAddress"});
        if (address.rfind("s \"", 0) == 0) {
            // As the studio does before recording; Chromium joins the bus only when
            // accessibility is on as it starts.
            if (!RecordingInteractionAccess::requestAccessibilityAccess()) {
                throw std::runtime_error("accessibility could not be enabled");
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the accessibility bus launcher did not start");
}

ChromiumDesktop::~ChromiumDesktop()
{
    if (m_chromium > 0) {
        ::kill(-m_chromium, SIGTERM);
        for (int i = 0; i < 300 && ::waitpid(m_chromium, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Whatever of the group is left (renderers, zygotes).
        ::kill(-m_chromium, SIGKILL);
        ::waitpid(m_chromium, nullptr, 0);
        for (int i = 0; i < 200 && ::kill(-m_chromium, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (m_previousRuntime.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
    } else {
        ::setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
    }
}

void ChromiumDesktop::startChromium(const Options &options)
{
    std::vector<std::string> args{
        kChromium,
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--password-store=basic",
        "--user-data-dir=" + (m_folder.path() / "profile").string(),
        "--window-position=" + std::to_string(options.x) + "," + std::to_string(options.y),
        "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height)};
    if (::geteuid() == 0) {
        args.emplace_back("--no-sandbox");
    }
    if (options.forceRendererAccessibility) {
        args.emplace_back("--force-renderer-accessibility");
    }
    int index = 0;
    for (const auto &[title, body] : options.pages) {
        const auto page = m_folder.path() / ("page" + std::to_string(++index) + ".html");
        writeFile(page,
                  "<!DOCTYPE html><html><head><title>" + title
                      + "</title></head><body style=\"margin:0;background:#3a7\"><h1>" + body
                      + "</h1></body></html>");
        args.push_back("file://" + page.string());
    }
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Its configuration and crash reports stay in the test's folder.
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (m_folder.path() / "config").string(),
                                         "XDG_CACHE_HOME=" + (m_folder.path() / "cache").string()};
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("XDG_CONFIG_HOME=") && !entry.starts_with("XDG_CACHE_HOME=")) {
            environment.emplace_back(entry);
        }
    }
    std::vector<char *> envp;
    for (std::string &e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const int failed =
        posix_spawn(&pid, kChromium, &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        throw std::runtime_error("chromium did not start");
    }
    m_chromium = pid;
    waitFor(options.pages.front().first);
}

std::optional<ChromiumDesktop::Found> ChromiumDesktop::find(const std::string &title)
{
    SourceCatalog catalog;
    try {
        catalog = SourceCatalog::loadNow();
    } catch (const std::exception &) {
        // The window model reconnects when the last server on this display went away.
        return std::nullopt;
    }
    for (const x11::WindowInfo &window : catalog.windows) {
        if (!window.title || window.title->rfind(title, 0) != 0) {
            continue;
        }
        if (const CatalogApplication *owner = catalog.application(window.pid)) {
            return Found{catalog, window, *owner};
        }
    }
    return std::nullopt;
}

ChromiumDesktop::Found ChromiumDesktop::waitFor(const std::string &title)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (auto found = find(title)) {
            return *found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("no window titled " + title);
}

void ChromiumDesktop::xdotool(const std::vector<std::string> &args)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    m_x.run(command);
}

} // namespace kestio::test
