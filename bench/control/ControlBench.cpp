// Measures the control channel on a private dbus-daemon and prints each time beside the
// same bus's org.freedesktop.DBus.Peer.Ping, as a ratio:
//   - handshake round trip (median of 1000) against an in-process Ping round trip;
//   - 1 MiB echo round trip (median of 50);
//   - one warm tool run (start, handshake, request, reply, exit) against one
//     `busctl --user call ... Ping` process (median of 50 each; goal: at most 3x).
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlConnection.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t spawn(std::vector<std::string> args, int stdoutFd)
{
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

double medianMicros(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double time(int runs, const std::function<void()> &work)
{
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return medianMicros(samples);
}

void runToEnd(const std::vector<std::string> &args)
{
    int status = 0;
    ::waitpid(spawn(args, -1), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
}

} // namespace

int main()
{
    const kestio::test::TempDir temp;
    const fs::path dir = temp.path();
    const kestio::test::PrivateBus privateBus(dir);

    const fs::path app = dir / "Kestio.app";
    fs::create_directories(app / "Contents/Linux");
    std::ofstream(app / kestio::kBundleInfo)
        << R"({"CFBundleIdentifier":")" << kestio::kStudioBundleIdentifier << "\"}";
    fs::copy_file(KESTIO_TEST_SERVER, app / kestio::kStudioExecutable);
    const pid_t studio = spawn({(app / kestio::kStudioExecutable).string()}, -1);

    auto connection = kestio::ControlConnection::session();
    while (!connection.nameOwner(kestio::kStudioBundleIdentifier)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string name = kestio::kStudioBundleIdentifier;
    const kestio::ControlRequest handshake("handshake");
    const kestio::ControlRequest echo(
        "record.start",
        {{"session", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
         {"source", std::string(kestio::ControlRequest::kMaxMessageSize - 200, 'x')}});

    sd_bus *bus = nullptr;
    sd_bus_open_user(&bus);
    const auto ping = [&] {
        sd_bus_message *reply = nullptr;
        sd_bus_call_method(bus,
                           name.c_str(),
                           "/",
                           "org.freedesktop.DBus.Peer",
                           "Ping",
                           nullptr,
                           &reply,
                           "");
        sd_bus_message_unref(reply);
    };
    for (int i = 0; i < 50; ++i) {
        ping();
        connection.send(handshake, name, std::chrono::seconds(5));
    }

    const double pingUs = time(1000, ping);
    const double handshakeUs =
        time(1000, [&] { connection.send(handshake, name, std::chrono::seconds(5)); });
    const double echoUs = time(50, [&] { connection.send(echo, name, std::chrono::seconds(5)); });
    const double busctlUs = time(50, [&] {
        runToEnd(
            {"/usr/bin/busctl", "--user", "call", name, "/", "org.freedesktop.DBus.Peer", "Ping"});
    });
    const double toolUs = time(50, [&] {
        runToEnd({KESTIO_TEST_CLIENT, "run", app.string(), "capabilities"});
    });

    std::printf("Peer.Ping round trip (median of 1000):   %9.1f us\n", pingUs);
    std::printf("handshake round trip (median of 1000):   %9.1f us   ratio %.2f\n",
                handshakeUs,
                handshakeUs / pingUs);
    std::printf("1 MiB echo round trip (median of 50):    %9.1f us   ratio %.2f\n",
                echoUs,
                echoUs / pingUs);
    std::printf("busctl --user call Ping process (50):    %9.1f us\n", busctlUs);
    std::printf("warm tool run process (median of 50):    %9.1f us   ratio %.2f (goal <= 3)\n",
                toolUs,
                toolUs / busctlUs);

    sd_bus_flush_close_unref(bus);
    ::kill(studio, SIGKILL);
    ::waitpid(studio, nullptr, 0);
    return 0;
}
