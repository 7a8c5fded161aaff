// The studio of the sources benchmark: the real AgentCommands behind the real control
// server, answering "sources" from the real capture catalog of $DISPLAY; the other
// operations are fakes. Runs only as the tool launches it ("--kestio-cli-host"), and
// appends its process id to $KESTIO_TEST_LOG so the benchmark can end it.
#include "AgentFakes.h"

#include <KestioAppCore/AgentCommands.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlServer.h>
#include <KestioControl/ControlServerNotifier.h>
#include <KestioTestSupport/FakeLibraries.h>

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

namespace {

class CatalogStudio : public kestio::test::FakeAgentStudio
{
public:
    QCoro::Task<kestio::RecordingCatalog> recordingCatalog() override
    {
        // A named task: GCC 12 destroys temporaries of a co_await operand twice.
        auto loaded = m_sources.catalog();
        co_return co_await loaded;
    }

private:
    kestio::ScreenCaptureSources m_sources;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--kestio-cli-host") != 0) {
        return 0;
    }
    if (const char *log = std::getenv("KESTIO_TEST_LOG"); log != nullptr && *log != '\0') {
        std::ofstream(log, std::ios::app) << ::getpid() << '\n';
    }
    QCoreApplication application(argc, argv);
    CatalogStudio studio;
    kestio::test::FakeAgentProjects projects;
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
