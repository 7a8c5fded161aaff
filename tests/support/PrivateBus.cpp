#include "KestioTestSupport/PrivateBus.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio::test {

PrivateBus::PrivateBus(const std::filesystem::path &folder)
{
    const auto config = folder / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path="
                          << (folder / "bus").string()
                          << "</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow user=\"*\"/>"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                             "</busconfig>\n";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for dbus-daemon");
    }
    std::vector<std::string> args{"/usr/bin/dbus-daemon",
                                  "--config-file=" + config.string(),
                                  "--nofork",
                                  "--print-address=1"};
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start dbus-daemon");
    }
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        m_address.push_back(c);
    }
    ::close(fds[0]);
    if (m_address.empty()) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("dbus-daemon printed no address");
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    // Settings of the private session stay in memory. With dconf installed GSettings would
    // write through the dconf service, which this bus cannot start (and which would keep the
    // user's own settings): the write would be accepted and read back as the default.
    if (const char *backend = std::getenv("GSETTINGS_BACKEND")) {
        m_previousBackend = backend;
    }
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
}

PrivateBus::~PrivateBus()
{
    if (m_previousBackend) {
        ::setenv("GSETTINGS_BACKEND", m_previousBackend->c_str(), 1);
    } else {
        ::unsetenv("GSETTINGS_BACKEND");
    }
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

} // namespace kestio::test
