#pragma once

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>

namespace kestio {

class AgentCommands;
class AppUpdates;
class ControlServer;
class ControlServerNotifier;
class FileMusicLibrary;
class FileRecordingStore;
class LaunchPanel;
class ProjectCommands;
class ProjectCommandsAgentProjects;
class QuitCoordinator;
class QuitSignals;
class ScreenCaptureSources;
class StudioLock;
class StudioModel;
class StudioModelAgentStudio;
class StudioScenes;
class WidgetStudioShell;

// The studio's composition root: builds every long-lived service in a fixed order (the
// one-studio lock first, then capture sources, the store (which sweeps), the music
// library, the workflow, the controller, the project commands, the agent dispatcher, the
// control server and the quit door), starts the control server before the event loop
// runs, and takes the process down in the reverse order so no request reaches a
// destroyed object. Main thread; owns everything it builds for the life of the process.
class AppDelegate final : public QObject
{
public:
    // True when "--kestio-cli-host" is among the arguments: a background host for the
    // tool, with no window and no activation.
    static bool launchedForCLI(int argc, char **argv);

    enum class Start {
        // Serving; run the event loop.
        Running,
        // Another studio of this user holds the library: exit with this status.
        AlreadyRunning,
    };

    AppDelegate(std::filesystem::path libraryRoot, bool forCLI, QObject *parent = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;
    AppDelegate(AppDelegate &&) = delete;
    AppDelegate &operator=(AppDelegate &&) = delete;

    // Takes the lock, builds the services, starts the server and the scenes and, in normal
    // mode, the updater, the recording list and the main window. A studio that finds another one
    // running asks it to show itself (normal mode) and answers AlreadyRunning.
    Start start();

    // Before the process exits: requests still in flight are answered and the bus flushed.
    void shutDown();

private:
    void build();
    void buildScenes();
    void reopen();
    void busLost();

    std::filesystem::path m_root;
    bool m_forCLI = false;
    std::unique_ptr<StudioLock> m_lock;
    std::shared_ptr<ScreenCaptureSources> m_sources;
    std::shared_ptr<FileRecordingStore> m_store;
    std::shared_ptr<FileMusicLibrary> m_music;
    QPointer<StudioModel> m_studio;
    std::unique_ptr<ProjectCommands> m_projects;
    std::unique_ptr<StudioModelAgentStudio> m_agentStudio;
    std::unique_ptr<ProjectCommandsAgentProjects> m_agentProjects;
    std::unique_ptr<AgentCommands> m_commands;
    std::unique_ptr<ControlServer> m_server;
    std::unique_ptr<ControlServerNotifier> m_notifier;
    QPointer<QuitCoordinator> m_quit;
    std::unique_ptr<QuitSignals> m_signals;
    std::shared_ptr<WidgetStudioShell> m_shell;
    QPointer<AppUpdates> m_updates;
    std::unique_ptr<StudioScenes> m_scenes;
    QPointer<LaunchPanel> m_launch;
};

} // namespace kestio
