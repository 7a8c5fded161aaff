// The server driven by the Qt event loop, as the studio runs it: a reply finished later
// from a timer must still go out, and the handshake is answered meanwhile.
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlServer.h>
#include <KestioControl/ControlServerNotifier.h>
#include <KestioTestSupport/TempDir.h>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio {
namespace {

using namespace std::chrono_literals;

// A private session bus for this process.
class PrivateBus
{
public:
    PrivateBus()
    {
        const auto config = m_dir / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path="
                              << (m_dir / "bus").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                 "</busconfig>\n";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::string program = "/usr/bin/dbus-daemon";
        std::string configArg = "--config-file=" + config.string();
        std::string nofork = "--nofork";
        std::string print = "--print-address=1";
        char *argv[] = {program.data(), configArg.data(), nofork.data(), print.data(), nullptr};
        posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string address;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            address.push_back(c);
        }
        ::close(fds[0]);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    test::TempDir m_dir;
    pid_t m_pid = -1;
};

TEST(ControlServerNotifierTest, ServesDeferredRepliesFromTheEventLoop)
{
    PrivateBus bus;
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ControlServer server([](ControlRequest request, ControlServer::Completion complete) {
        QTimer::singleShot(100ms, [request, complete] {
            complete(ControlReply::success(request.command).data());
        });
    });
    server.start();
    ControlServerNotifier notifier(server);

    std::optional<std::string> deferred;
    std::optional<std::string> handshake;
    std::thread caller([&] {
        auto connection = ControlConnection::session();
        std::thread early([&] {
            auto second = ControlConnection::session();
            std::this_thread::sleep_for(20ms);
            handshake =
                second.send(ControlRequest("handshake"), kStudioBundleIdentifier, 5s).reply.data();
        });
        deferred =
            connection.send(ControlRequest("sources"), kStudioBundleIdentifier, 5s).reply.data();
        early.join();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(10s, &app, &QCoreApplication::quit);
    app.exec();
    caller.join();

    EXPECT_EQ(deferred, R"({"version":1,"ok":true,"result":"sources"})");
    EXPECT_EQ(handshake, R"({"version":1,"ok":true,"result":{"protocolVersion":1}})");
}

TEST(ControlServerNotifierTest, SecondServerCannotTakeTheNameAndTheFirstKeepsServing)
{
    PrivateBus bus;
    ControlServer first([](ControlRequest, ControlServer::Completion) {});
    first.start();
    ControlServer second([](ControlRequest, ControlServer::Completion) {});
    try {
        second.start();
        ADD_FAILURE() << "a second owner took the name";
    } catch (const ControlFailure &failure) {
        EXPECT_EQ(failure.code(), "transport_failed");
    }
    EXPECT_FALSE(second.running());
    EXPECT_TRUE(first.running());
}

} // namespace
} // namespace kestio
