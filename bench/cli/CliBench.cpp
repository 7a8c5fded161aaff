// Times the kestio tool as agents run it, on a private dbus-daemon:
//   - a warm `kestio capabilities` through the installed link (median of 100 process
//     runs) against `busctl --user call org.freedesktop.DBus /org/freedesktop/DBus
//     org.freedesktop.DBus.Peer Ping` on the same bus (goal: at most 3x);
//   - a rerun of `kestio install` beside a shell script making the same three links with
//     `ln -sfn` (median of 100 each).
#include "BenchSupport.h"

#include <KestioControl/ControlChannel.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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

void runToEnd(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
}

} // namespace

int main()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const kestio::test::TempDir temp;
    const fs::path dir = temp.path();
    const kestio::test::PrivateBus bus(dir);
    const fs::path log = dir / "studios.log";
    ::setenv("KESTIO_TEST_LOG", log.c_str(), 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);

    const fs::path app = dir / "Kestio.app";
    fs::create_directories(app / "Contents/Linux");
    fs::create_directories(app / "Contents/Helpers");
    fs::create_directories(app / "Contents/Resources");
    std::ofstream(app / kestio::kBundleInfo)
        << R"({"CFBundleIdentifier":")" << kestio::kStudioBundleIdentifier << "\"}";
    fs::copy_file(KESTIO_TEST_STUDIO, app / kestio::kStudioExecutable);
    fs::copy_file(KESTIO_CLI, app / "Contents/Helpers/KestioCLI");
    fs::copy(fs::path(KESTIO_BUILD_DIR) / "Kestio.app/Contents/Resources/Skills",
             app / "Contents/Resources/Skills",
             fs::copy_options::recursive);

    const std::string cli = (app / "Contents/Helpers/KestioCLI").string();
    runToEnd({cli, "install"});
    const std::string kestio = (dir / "home/.local/bin/kestio").string();
    // The first run launches the studio; the ones timed find it running.
    for (int i = 0; i < 10; ++i) {
        runToEnd({kestio, "capabilities"});
    }
    const std::vector<std::string> ping{"/usr/bin/busctl",
                                        "--user",
                                        "call",
                                        "org.freedesktop.DBus",
                                        "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus.Peer",
                                        "Ping"};
    runToEnd(ping);

    const double busctlUs = kestio::bench::medianMicros(100, [&] { runToEnd(ping); });
    const double toolUs = kestio::bench::medianMicros(100, [&] {
        runToEnd({kestio, "capabilities"});
    });

    const fs::path script = dir / "links.sh";
    std::ofstream(script) << "#!/bin/sh\nset -e\nmkdir -p \"$1/bin\" \"$1/skills\"\n"
                          << "ln -sfn \"$2/Contents/Helpers/KestioCLI\" \"$1/bin/kestio\"\n"
                          << "ln -sfn \"$2/Contents/Resources/Skills/kestio-record\" "
                             "\"$1/skills/kestio-record\"\n"
                          << "ln -sfn \"$2/Contents/Resources/Skills/kestio-promo\" "
                             "\"$1/skills/kestio-promo\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::string shellTarget = (dir / "shell").string();
    const double shellUs = kestio::bench::medianMicros(100, [&] {
        runToEnd({script.string(), shellTarget, app.string()});
    });
    const double installUs = kestio::bench::medianMicros(100, [&] {
        runToEnd({kestio, "install"});
    });

    std::printf("busctl --user call Peer.Ping process (100):   %9.1f us\n", busctlUs);
    std::printf("warm kestio capabilities via link (100):      %9.1f us   ratio %.2f (goal <= 3)\n",
                toolUs,
                toolUs / busctlUs);
    std::printf("shell script with three ln -sfn (100):        %9.1f us\n", shellUs);
    std::printf("kestio install rerun (100):                   %9.1f us   ratio %.2f\n",
                installUs,
                installUs / shellUs);

    std::ifstream pids(log);
    pid_t pid = 0;
    while (pids >> pid) {
        ::kill(pid, SIGKILL);
        // Launched detached by the tool, the studio became this process's child.
        ::waitpid(pid, nullptr, 0);
    }
    return 0;
}
