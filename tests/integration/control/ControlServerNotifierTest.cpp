// The server driven by the Qt event loop, as the studio runs it: a reply finished later
// from a timer must still go out, and the handshake is answered meanwhile.
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlServer.h>
#include <KestioControl/ControlServerNotifier.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace kestio {
namespace {

using namespace std::chrono_literals;

TEST(ControlServerNotifierTest, ServesDeferredRepliesFromTheEventLoop)
{
    test::TempDir dir;
    test::PrivateBus bus(dir.path());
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
    test::TempDir dir;
    test::PrivateBus bus(dir.path());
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

TEST(ControlServerNotifierTest, ActivateReachesTheCallbackFromTheLoop)
{
    EXPECT_EQ(applicationObjectPath("io.kestio.Kestio"), "/io/kestio/Kestio");
    EXPECT_EQ(applicationObjectPath("org.example.my-app"), "/org/example/my_app");

    test::TempDir dir;
    test::PrivateBus bus(dir.path());
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    int activations = 0;
    ControlServer server([](ControlRequest, ControlServer::Completion) {});
    server.setActivateCallback([&] { ++activations; });
    server.start();
    ControlServerNotifier notifier(server);

    std::optional<std::string> failure;
    std::thread caller([&] {
        auto connection = ControlConnection::session();
        try {
            connection.activate(kStudioBundleIdentifier, 5s);
            connection.activate(*connection.nameOwner(kStudioBundleIdentifier), 5s);
        } catch (const ControlFailure &f) {
            failure = f.message();
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(10s, &app, &QCoreApplication::quit);
    app.exec();
    caller.join();
    // The callback runs from process(): let the loop take the last call.
    QCoreApplication::processEvents();
    server.process();

    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(activations, 2);
}

// Losing the bus is told to the owner, once, so a studio nothing can reach does not live
// on; calls still waiting for their reply are counted until then.
TEST(ControlServerNotifierTest, TellsItsOwnerWhenTheBusGoesAway)
{
    test::TempDir dir;
    std::optional<test::PrivateBus> bus(std::in_place, dir.path());
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::optional<ControlServer::Completion> held;
    ControlServer server(
        [&](ControlRequest, ControlServer::Completion complete) { held = std::move(complete); });
    server.start();
    int lost = 0;
    ControlServerNotifier notifier(server, [&] { ++lost; });

    std::thread caller([] {
        try {
            ControlConnection::session().send(ControlRequest("sources"),
                                              kStudioBundleIdentifier,
                                              10s);
        } catch (const ControlFailure &) {
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!held && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(server.unansweredCalls(), 1u);

    bus.reset();
    while (lost == 0 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    caller.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.unansweredCalls(), 0u);
}

} // namespace
} // namespace kestio
