// Times `kestio sources` as an agent runs it against a warm studio, on a private bus and a
// private Xvfb with openbox and 40 windows of four real X clients, beside `wmctrl -lpx`
// (which reads the same window properties as a plain X client) in the same run: the median
// of 30 process runs each, output read to its end (goal: at most 3x).
#include "BenchSupport.h"

#include <KestioControl/ControlChannel.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/XServer.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program to its end and gives its standard output.
std::string output(std::vector<std::string> args)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (r != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

std::size_t count(const std::string &text, const std::string &part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++found;
    }
    return found;
}

} // namespace

int main()
{
    using kestio::test::XServer;
    if (!XServer::available() || ::access("/usr/bin/wmctrl", X_OK) != 0) {
        std::printf("agent-sources-bench: Xvfb, openbox or wmctrl missing\n");
        return 0;
    }
    // The tool's detached studio becomes our child when the tool exits.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    kestio::test::TempDir dir;
    XServer server(XServer::Options{1920, 1080, true, false});
    for (int p = 0; p < 4; ++p) {
        std::vector<XServer::WindowSpec> more;
        XServer::WindowSpec first;
        for (int i = 0; i < 10; ++i) {
            XServer::WindowSpec spec;
            spec.x = 40 + 30 * i + 200 * p;
            spec.y = 40 + 25 * i + 60 * p;
            spec.title = "Window " + std::to_string(p) + "." + std::to_string(i);
            spec.wmClass = "BenchClient" + std::to_string(p);
            if (i == 0) {
                first = spec;
            } else {
                more.push_back(spec);
            }
        }
        server.openWindow(first, more);
    }

    kestio::test::PrivateBus bus(dir.path());
    const fs::path log = dir / "studios.log";
    ::setenv("KESTIO_TEST_LOG", log.c_str(), 1);
    const fs::path app = dir / "Kestio.app";
    fs::create_directories(app / "Contents/Linux");
    fs::create_directories(app / "Contents/Helpers");
    kestio::test::writeFile(app / kestio::kBundleInfo,
                            std::string(R"({"CFBundleIdentifier":")")
                                + kestio::kStudioBundleIdentifier
                                + R"(","CFBundleName":"Kestio"})");
    fs::copy_file(KESTIO_BENCH_STUDIO, app / kestio::kStudioExecutable);
    fs::copy_file(KESTIO_CLI, app / "Contents/Helpers/KestioCLI");
    const std::string tool = (app / "Contents/Helpers/KestioCLI").string();

    // Launches the studio and checks that the catalog holds the windows.
    const std::string first = output({tool, "sources"});
    const std::size_t windows = count(first, R"({"type":"window")");
    const double sources = kestio::bench::medianMs(30, [&] { output({tool, "sources"}); });
    const double wmctrl = kestio::bench::medianMs(30, [] { output({"wmctrl", "-lpx"}); });

    std::printf("agent-sources-bench, %zu listed windows of 40 under openbox (median ms of 30)\n",
                windows);
    std::printf("  kestio sources %8.3f  wmctrl -lpx %8.3f  ratio %.3f (goal <= 3.0)\n",
                sources,
                wmctrl,
                sources / wmctrl);

    std::istringstream pids(kestio::test::readFile(log));
    pid_t pid = 0;
    while (pids >> pid) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    ::unsetenv("KESTIO_TEST_LOG");
    return windows == 40 ? 0 : 1;
}
