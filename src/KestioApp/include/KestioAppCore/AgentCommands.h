#pragma once

#include <KestioApplication/MusicLibrary.h>
#include <KestioApplication/RecordingCatalog.h>
#include <KestioApplication/RecordingID.h>
#include <KestioApplication/RecordingSelection.h>
#include <KestioApplication/RecordingSessionStatus.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlRequest.h>
#include <KestioControl/ControlServer.h>
#include <KestioDomain/ExportOptions.h>
#include <KestioLibraries/ProjectInfo.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace kestio {

class ProjectCommands;
class StudioModel;

// The studio controller's agent operations as the dispatcher calls them: StudioModel in
// the studio (StudioModelAgentStudio), a fake in tests. Main thread.
class AgentStudio
{
public:
    virtual ~AgentStudio() = default;

    virtual QCoro::Task<RecordingCatalog> recordingCatalog() = 0;
    virtual QCoro::Task<RecordingSessionStatus> startSession(RecordingID id,
                                                             RecordingSelection selection) = 0;
    virtual QCoro::Task<RecordingSessionStatus> sessionStatus(RecordingID id) = 0;
    virtual QCoro::Task<RecordingSessionStatus> stopSession(RecordingID id) = 0;
    virtual QCoro::Task<void> openSessionProject(RecordingID id) = 0;
};

// The project commands as the dispatcher calls them: ProjectCommands in the studio
// (ProjectCommandsAgentProjects), a fake in tests. Main thread.
class AgentProjects
{
public:
    virtual ~AgentProjects() = default;

    virtual QCoro::Task<ProjectInfo> inspect(RecordingID id) = 0;
    virtual QCoro::Task<ProjectFrameInfo>
    frame(RecordingID id, double sourceAt, std::filesystem::path to) = 0;
    virtual QCoro::Task<ProjectInfo> edit(RecordingID id, std::string base, std::string data) = 0;
    // No file removes the music.
    virtual QCoro::Task<ProjectInfo>
    music(RecordingID id, std::string base, std::optional<std::filesystem::path> file) = 0;
    virtual QCoro::Task<ProjectExportInfo> exportProject(RecordingID id,
                                                         std::string revision,
                                                         std::filesystem::path to,
                                                         GIFPreviewDuration gifDuration) = 0;
};

// Forwards to the one controller of the studio, which must outlive it.
class StudioModelAgentStudio final : public AgentStudio
{
public:
    explicit StudioModelAgentStudio(StudioModel &model)
        : m_model(model)
    {}

    QCoro::Task<RecordingCatalog> recordingCatalog() override;
    QCoro::Task<RecordingSessionStatus> startSession(RecordingID id,
                                                     RecordingSelection selection) override;
    QCoro::Task<RecordingSessionStatus> sessionStatus(RecordingID id) override;
    QCoro::Task<RecordingSessionStatus> stopSession(RecordingID id) override;
    QCoro::Task<void> openSessionProject(RecordingID id) override;

private:
    StudioModel &m_model;
};

// Forwards to the one set of project commands, which must outlive it.
class ProjectCommandsAgentProjects final : public AgentProjects
{
public:
    explicit ProjectCommandsAgentProjects(ProjectCommands &commands)
        : m_commands(commands)
    {}

    QCoro::Task<ProjectInfo> inspect(RecordingID id) override;
    QCoro::Task<ProjectFrameInfo>
    frame(RecordingID id, double sourceAt, std::filesystem::path to) override;
    QCoro::Task<ProjectInfo> edit(RecordingID id, std::string base, std::string data) override;
    QCoro::Task<ProjectInfo>
    music(RecordingID id, std::string base, std::optional<std::filesystem::path> file) override;
    QCoro::Task<ProjectExportInfo> exportProject(RecordingID id,
                                                 std::string revision,
                                                 std::filesystem::path to,
                                                 GIFPreviewDuration gifDuration) override;

private:
    ProjectCommands &m_commands;
};

// The studio's side of every agent command but the handshake: it reads the request's
// words, calls the controller, the project commands or the music library, shapes the
// reply and gives failures their codes. It keeps nothing between requests.
//
// Main thread only. A plain value of three references to services that outlive it and
// every request it serves (the server handler holds a copy).
class AgentCommands
{
public:
    // The recovery of "screen_recording_denied", the one mapped failure with a hint.
    static constexpr std::string_view kScreenRecordingRecovery =
        "请在桌面的屏幕录制授权中允许 Kestio，然后重试。";

    AgentCommands(AgentStudio &studio, AgentProjects &projects, MusicLibrary &music)
        : m_studio(&studio)
        , m_projects(&projects)
        , m_music(&music)
    {}

    // The reply of one validated request. Project, session and capture failures leave as
    // their ControlFailure; any other failure leaves unchanged.
    QCoro::Task<ControlReply> handle(ControlRequest request) const;

    // Runs handle() in a task of its own for each request and sends its reply, or the
    // reply ControlReply::failureFor gives its failure.
    ControlServer::Handler serverHandler() const;

    // The agent's form of a failure: the project, session and capture failures as their
    // ControlFailure, anything else unchanged.
    static std::exception_ptr mappedFailure(std::exception_ptr failure);

private:
    QCoro::Task<ControlReply> dispatch(ControlRequest request) const;
    static ControlReply sessionReply(const RecordingSessionStatus &status);

    AgentStudio *m_studio;
    AgentProjects *m_projects;
    MusicLibrary *m_music;
};

} // namespace kestio
