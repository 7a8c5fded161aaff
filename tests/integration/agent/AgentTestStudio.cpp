// A studio for the dispatcher's tests over the real channel: the real AgentCommands behind
// the real ControlServer, driven by the Qt event loop, over a controller and project
// commands that answer fixed values. It appends its process id to $KESTIO_TEST_LOG so the
// test can end it (the tool launches it detached).
//
//   sources          displays 1 "screen" and 2 (unnamed), application 300, window 0x1e00007
//   record.start     "ready" with 2.5 source seconds
//   record.status    "saved" with duration 5
//   record.stop      an unmapped failure "disk gone"
//   project.open     the library's "unavailable"
//   project.inspect  a recording with one subtitle and music
//   music.list       no tracks
#include "AgentFakes.h"

#include <KestioAppCore/AgentCommands.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlServer.h>
#include <KestioControl/ControlServerNotifier.h>
#include <KestioTestSupport/FakeLibraries.h>

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace {

class TestStudio : public kestio::test::FakeAgentStudio
{
public:
    QCoro::Task<kestio::RecordingSessionStatus> sessionStatus(kestio::RecordingID id) override
    {
        co_return kestio::RecordingSessionStatus(id, kestio::RecordingSessionState::Saved, {}, 5.0);
    }
    QCoro::Task<kestio::RecordingSessionStatus> stopSession(kestio::RecordingID) override
    {
        throw std::runtime_error("disk gone");
        co_return kestio::RecordingSessionStatus(kestio::RecordingID(),
                                                 kestio::RecordingSessionState::Failed);
    }
    QCoro::Task<void> openSessionProject(kestio::RecordingID) override
    {
        throw kestio::RecordingLibraryError(kestio::RecordingLibraryErrorCase::Unavailable);
        co_return;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (const char *log = std::getenv("KESTIO_TEST_LOG"); log != nullptr && *log != '\0') {
        std::ofstream(log, std::ios::app) << ::getpid() << '\n';
    }
    QCoreApplication application(argc, argv);

    TestStudio studio;
    studio.catalog.displays = {{1, "screen"}, {2, std::nullopt}};
    studio.catalog.applications = {{300, "Gedit", "org.gnome.gedit"}};
    studio.catalog.windows = {{0x1e00007, 300, "notes.txt", "Gedit", 1}};
    studio.sourceSeconds = 2.5;
    kestio::test::FakeAgentProjects projects;
    projects.info = {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
                     "rev",
                     5.0,
                     4.0,
                     {{"你好/世界", 0.5, 1.5}},
                     std::string("theme")};
    kestio::test::FakeMusicLibrary music;
    const kestio::AgentCommands commands(studio, projects, music);

    kestio::ControlServer server(commands.serverHandler());
    try {
        server.start();
    } catch (const kestio::ControlFailure &) {
        return kestio::kStudioAlreadyRunningExitStatus;
    }
    kestio::ControlServerNotifier notifier(server);
    return QCoreApplication::exec();
}
