#include "KestioAppCore/AgentCommands.h"

#include <KestioLibraries/ProjectCommands.h>
#include <KestioPresentation/StudioModel.h>

namespace kestio {

QCoro::Task<RecordingCatalog> StudioModelAgentStudio::recordingCatalog()
{
    return m_model.recordingCatalog();
}

QCoro::Task<RecordingSessionStatus>
StudioModelAgentStudio::startSession(RecordingID id, RecordingSelection selection)
{
    return m_model.startSession(id, std::move(selection));
}

QCoro::Task<RecordingSessionStatus> StudioModelAgentStudio::sessionStatus(RecordingID id)
{
    return m_model.sessionStatus(id);
}

QCoro::Task<RecordingSessionStatus> StudioModelAgentStudio::stopSession(RecordingID id)
{
    return m_model.stopSession(id);
}

QCoro::Task<void> StudioModelAgentStudio::openSessionProject(RecordingID id)
{
    return m_model.openSessionProject(id);
}

QCoro::Task<ProjectInfo> ProjectCommandsAgentProjects::inspect(RecordingID id)
{
    return m_commands.inspect(id);
}

QCoro::Task<ProjectFrameInfo>
ProjectCommandsAgentProjects::frame(RecordingID id, double sourceAt, std::filesystem::path to)
{
    return m_commands.frame(id, sourceAt, std::move(to));
}

QCoro::Task<ProjectInfo>
ProjectCommandsAgentProjects::edit(RecordingID id, std::string base, std::string data)
{
    return m_commands.edit(id, std::move(base), std::move(data));
}

QCoro::Task<ProjectInfo>
ProjectCommandsAgentProjects::music(RecordingID id,
                                    std::string base,
                                    std::optional<std::filesystem::path> file)
{
    return m_commands.music(id, std::move(base), std::move(file));
}

QCoro::Task<ProjectExportInfo>
ProjectCommandsAgentProjects::exportProject(RecordingID id,
                                            std::string revision,
                                            std::filesystem::path to,
                                            GIFPreviewDuration gifDuration)
{
    return m_commands.exportProject(id, std::move(revision), std::move(to), gifDuration);
}

} // namespace kestio
