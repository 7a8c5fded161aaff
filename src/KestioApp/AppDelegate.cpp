#include "KestioAppCore/AppDelegate.h"

#include "KestioAppCore/AgentCommands.h"
#include "KestioAppCore/DesktopAppearance.h"
#include "KestioAppCore/FeedUpdater.h"
#include "KestioAppCore/FileManagerReveal.h"
#include "KestioAppCore/LaunchPanel.h"
#include "KestioAppCore/PreviewMovies.h"
#include "KestioAppCore/QuitSignals.h"
#include "KestioAppCore/StudioLock.h"
#include "KestioAppCore/StudioScenes.h"
#include "KestioAppCore/TrackPreviews.h"
#include "KestioAppCore/WidgetStudioShell.h"

#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioCapture/RecordingInteractionAccess.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioCapture/WindowRecorder.h>
#include <KestioCapture/x11/CompositingManager.h>
#include <KestioCapture/x11/KeyboardLayout.h>
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlServer.h>
#include <KestioControl/ControlServerNotifier.h>
#include <KestioFiles/FileIdentity.h>
#include <KestioFiles/FileOperations.h>
#include <KestioLibraries/BackgroundMusicFile.h>
#include <KestioLibraries/FileMusicLibrary.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioLibraries/ProjectCommands.h>
#include <KestioMedia/MovieSource.h>
#include <KestioPresentation/AppUpdates.h>
#include <KestioPresentation/QuitCoordinator.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/SystemAppearance.h>
#include <KestioRendering/MovieError.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace kestio {

namespace {

using namespace std::chrono_literals;

// A second studio asks the first to show itself; the first may still be starting.
void activateRunningStudio()
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        try {
            ControlConnection::session().activate(kStudioBundleIdentifier, 1s);
            return;
        } catch (const ControlFailure &) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
    }
}

// The studio's export may replace the file the user confirmed, but never a file inside
// the library (another recording's movie, a document): that would destroy footage.
void refuseLibraryDestination(const std::filesystem::path &destination,
                              const files::FileIdentity &root)
{
    try {
        const UniqueFd folder = files::openDirectory(destination.parent_path());
        if (files::containment(folder.get(), root) != files::Containment::Outside) {
            throw MovieError::sourceDestination();
        }
    } catch (const std::system_error &) {
        // A folder that cannot be opened is the export's own failure to report.
    }
}

} // namespace

bool AppDelegate::launchedForCLI(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kCliHostArgument) == 0) {
            return true;
        }
    }
    return false;
}

AppDelegate::AppDelegate(std::filesystem::path libraryRoot, bool forCLI, QObject *parent)
    : QObject(parent)
    , m_root(std::move(libraryRoot))
    , m_forCLI(forCLI)
{}

AppDelegate::~AppDelegate()
{
    // The server goes first, so no request reaches a controller being destroyed.
    m_notifier.reset();
    m_server.reset();
    m_scenes.reset();
    delete m_updates.data();
    m_signals.reset();
    delete m_quit.data();
    m_commands.reset();
    m_agentProjects.reset();
    m_agentStudio.reset();
    m_projects.reset();
    delete m_studio.data();
}

AppDelegate::Start AppDelegate::start()
{
    // The lock comes before the store, whose sweep would otherwise take the folders of the
    // studio that holds it.
    std::optional<StudioLock> lock = StudioLock::acquire(m_root);
    if (!lock) {
        if (!m_forCLI) {
            activateRunningStudio();
        }
        return Start::AlreadyRunning;
    }
    m_lock = std::make_unique<StudioLock>(std::move(*lock));
    build();
    try {
        m_server->start();
    } catch (const ControlFailure &) {
        // The bus name belongs to a studio of another library: treat it as the running one.
        if (!m_forCLI) {
            activateRunningStudio();
        }
        return Start::AlreadyRunning;
    }
    m_notifier = std::make_unique<ControlServerNotifier>(*m_server, [this] { busLost(); });
    // The look and the language come before the first window; "system" follows the portal.
    (new DesktopAppearance(SystemAppearance::shared(), this))->start();
    StudioTheme::current().apply();
    applyInterfaceLanguage();
    QApplication::setWindowIcon(StudioIcon::applicationIcon());
    buildScenes();
    if (!m_forCLI) {
        // The list starts loading before the window opens, so it is ready when it does.
        auto load = m_studio->loadRecordingsIfNeeded();
        Q_UNUSED(load);
        // The launch panel plays while the list loads; its end opens the studio window.
        m_launch = new LaunchPanel([this] { reopen(); }, this);
        m_launch->start(SystemAppearance::shared().reducedMotion(),
                        x11::compositingManagerRunning());
    }
    return Start::Running;
}

void AppDelegate::build()
{
    m_sources = std::make_shared<ScreenCaptureSources>(ScreenCaptureSources::engineParts());
    m_store = std::make_shared<FileRecordingStore>(m_root);
    m_music = std::make_shared<FileMusicLibrary>(m_root);
    auto workflow = RecordingWorkflow::create(m_sources, m_store);

    const files::FileIdentity rootIdentity = files::identityOf(m_root);
    auto copyMusic = [](std::filesystem::path chosen,
                        std::filesystem::path folder) -> QCoro::Task<std::filesystem::path> {
        auto copying = BackgroundMusicFile::copyForEditing(std::move(chosen), std::move(folder));
        co_return co_await copying;
    };
    std::shared_ptr<ScreenCaptureSources> sources = m_sources;
    auto previewSelection = [sources](RecordingSelection selection) -> QCoro::Task<QImage> {
        auto resolving = sources->resolve(std::move(selection));
        CaptureSelection resolved = co_await resolving;
        auto still = WindowRecorder::preview(std::move(resolved));
        co_return co_await still;
    };
    auto buildMovie = [rootIdentity](DemoTake take,
                                     EditTimeline timeline) -> QCoro::Task<MoviePreview> {
        auto building = buildMoviePreview(std::move(take), std::move(timeline));
        MoviePreview preview = co_await building;
        auto exportMovie = preview.exportMovie;
        preview.exportMovie = [exportMovie,
                               rootIdentity](MovieExportDestination destination,
                                             std::stop_token stop) -> QCoro::Task<void> {
            refuseLibraryDestination(destination.url, rootIdentity);
            auto exporting = exportMovie(std::move(destination), std::move(stop));
            co_await exporting;
        };
        co_return preview;
    };
    auto soundProbe = [](std::filesystem::path movie) -> QCoro::Task<bool> {
        auto probing =
            onThreadPool([movie] { return !MovieSource::open(movie).audioTracks.empty(); });
        co_return co_await probing;
    };
    m_shell = std::make_shared<WidgetStudioShell>(&ScreenCaptureSources::mainDisplayID);

    m_studio = new StudioModel(workflow,
                               m_store,
                               m_music,
                               copyMusic,
                               previewSelection,
                               buildMovie,
                               RecordingInteractionAccess::keyboardPermission(),
                               RecordingInteractionAccess::accessibilityPermission(),
                               m_shell,
                               soundProbe,
                               this);
    QPointer<StudioModel> studio = m_studio;
    m_projects =
        std::make_unique<ProjectCommands>(*m_store, m_root, [studio](const RecordingID &id) {
            return studio && studio->isProjectBusy(id);
        });
    m_agentStudio = std::make_unique<StudioModelAgentStudio>(*m_studio);
    m_agentProjects = std::make_unique<ProjectCommandsAgentProjects>(*m_projects);
    m_commands = std::make_unique<AgentCommands>(*m_agentStudio, *m_agentProjects, *m_music);
    m_server = std::make_unique<ControlServer>(m_commands->serverHandler());
    m_server->setActivateCallback([this] { reopen(); });
    m_quit = new QuitCoordinator(*m_studio, {}, this);
    QPointer<QuitCoordinator> quit = m_quit;
    m_signals = std::make_unique<QuitSignals>([quit](int) {
        if (quit) {
            quit->requestQuit(QuitOrigin::Signal);
        }
    });
}

void AppDelegate::buildScenes()
{
    // The tool's host has no updater and opens no window by itself, but shows the window
    // when asked to (a project opened by an agent, a second launch), so the person at the
    // machine sees what holds a project.
    if (!m_forCLI) {
        m_updates = new AppUpdates(FeedUpdater::forBundle(), this);
    }
    StudioViewServices services;
    services.shell = m_shell;
    QPointer<QuitCoordinator> quit = m_quit;
    services.requestQuit = [quit](QuitOrigin origin) {
        return quit ? quit->requestQuit(origin) : QuitReply::Now;
    };
    services.updates = m_updates;
    services.makeTrackPreview = makeTrackPreview;
    QPointer<FileManagerReveal> reveal = new FileManagerReveal({}, this);
    services.revealFile = [reveal](const std::filesystem::path &file) {
        if (reveal) {
            reveal->reveal(file);
        }
    };
    // Its X connection is opened at the first key press.
    auto layout = std::make_shared<std::optional<std::unique_ptr<x11::KeyboardLayout>>>();
    services.keyboardLayout = [layout](std::uint32_t keycode) -> std::optional<char32_t> {
        if (!*layout) {
            *layout = x11::KeyboardLayout::open();
        }
        return **layout ? (**layout)->unshiftedCharacter(keycode) : std::nullopt;
    };
    m_scenes = std::make_unique<StudioScenes>(*m_studio, std::move(services));
}

void AppDelegate::reopen()
{
    if (m_studio) {
        m_studio->reopenStudio();
    }
}

void AppDelegate::busLost()
{
    // Nothing can reach a studio without its bus: it saves what it records and quits,
    // which releases the library for the next one.
    if (m_quit) {
        m_quit->requestQuit(QuitOrigin::Signal);
    }
}

void AppDelegate::shutDown()
{
    if (!m_server) {
        return;
    }
    // A quit by signal can come while tools wait: each gets its reply (an export runs to
    // its end) before the process exits.
    while (m_server->unansweredCalls() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    m_server->flush();
}

} // namespace kestio
