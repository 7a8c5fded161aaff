#include <KestioApplication/CancellationError.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioPresentation/StudioModel.h>

#include <QPointer>

namespace kestio {

QCoro::Task<RecordingCatalog> StudioModel::recordingCatalog()
{
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    co_return co_await recording->catalog();
}

QCoro::Task<RecordingSessionStatus> StudioModel::startSession(RecordingID id,
                                                              RecordingSelection selection)
{
    if (m_quitting) {
        throw RecordingSessionError(RecordingSessionErrorCase::Busy);
    }
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    co_return co_await recording->startSession(id, std::move(selection));
}

QCoro::Task<RecordingSessionStatus> StudioModel::sessionStatus(RecordingID id)
{
    co_return m_recording->sessionStatus(id);
}

QCoro::Task<RecordingSessionStatus> StudioModel::stopSession(RecordingID id)
{
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    co_return co_await recording->stopSession(id);
}

bool StudioModel::isProjectBusy(const RecordingID &id) const
{
    return (m_project && m_project->id == id) || (m_openingRecording && *m_openingRecording == id);
}

QCoro::Task<void> StudioModel::openSessionProject(RecordingID id)
{
    // Succeeds whatever else runs: nothing changes but the window coming forward.
    if (m_project && m_project->id == id) {
        showStudio();
        co_return;
    }
    if (!canSwitchProjects() || m_openingRecording) {
        throw RecordingSessionError(RecordingSessionErrorCase::ProjectBusy);
    }

    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingLibrary> library = m_library;
    const Stage stageBefore = m_stage;
    const Uuid token = Uuid::random();
    m_navigation = token;
    publish(m_openingRecording, id, &StudioModel::openingRecordingChanged);

    std::optional<EditProject> project;
    std::exception_ptr failure;
    try {
        // Unlike the studio's own open, this leaves unreferenced files alone.
        project.emplace(co_await library->snapshot(id));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        throw CancellationError();
    }
    // A newer navigation owns openingRecording: it is left to it.
    const auto giveUp = [this, &token] {
        if (m_navigation == token) {
            publish(m_openingRecording, std::nullopt, &StudioModel::openingRecordingChanged);
        }
    };
    if (failure) {
        giveUp();
        std::rethrow_exception(failure);
    }
    // Anything may have run during the load.
    if (m_navigation != token || m_stage != stageBefore || !canSwitchProjects()) {
        giveUp();
        throw RecordingSessionError(RecordingSessionErrorCase::ProjectBusy);
    }

    if (m_saveFailed) {
        persist();
    }
    Q_EMIT editorDraftsDue();
    commitPendingRotationDraft();
    if (m_saveFailed) {
        // Switching now would drop the open recording's edits.
        giveUp();
        throw RecordingLibraryError(RecordingLibraryErrorCase::CannotSave);
    }

    reset(Stage::Library);
    openEditor(*project);
    showStudio();
}

} // namespace kestio
