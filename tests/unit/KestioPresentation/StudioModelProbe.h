#pragma once

#include <KestioPresentation/StudioModel.h>

#include <memory>

namespace kestio {

// Reads and drives the controller's private state for tests.
class StudioModelProbe
{
public:
    explicit StudioModelProbe(StudioModel &model)
        : m(model)
    {}

    bool saveFailed() const { return m.m_saveFailed; }
    Uuid navigation() const { return m.m_navigation; }
    Uuid revision() const { return m.m_revision; }
    Uuid seekID() const { return m.m_seekID; }
    std::optional<Uuid> recordingsLoad() const { return m.m_recordingsLoad; }
    std::optional<Uuid> draftRevision() const { return m.m_draftRevision; }
    bool quitting() const { return m.m_quitting; }
    bool scrubbing() const { return m.m_scrubbing; }
    bool resumeAfterScrub() const { return m.m_resumeAfterScrub; }
    bool waitingForExport() const { return m.m_waitingForExport; }
    bool canSwitchProjects() const { return m.canSwitchProjects(); }
    bool hasMovie() const { return m.m_movie.has_value(); }
    bool hasObservers() const { return m.m_timeObserver || m.m_endObserver; }
    std::size_t undoCount() const { return m.m_undoHistory.size(); }
    std::size_t redoCount() const { return m.m_redoHistory.size(); }
    bool hasReopenStudio() const { return static_cast<bool>(m.m_reopenStudio); }

    void setStage(StudioModel::Stage stage)
    {
        m.publish(m.m_stage, stage, &StudioModel::stageChanged);
    }
    void setQuitting() { m.m_quitting = true; }
    void setExternalSession(std::optional<RecordingSessionStatus> status)
    {
        m.publish(m.m_externalSession, std::move(status), &StudioModel::externalSessionChanged);
    }
    void setTake(std::optional<DemoTake> take)
    {
        m.publish(m.m_take, std::move(take), &StudioModel::takeChanged);
    }
    void setExporting(bool exporting)
    {
        m.publish(m.m_exporting, exporting, &StudioModel::exportingChanged);
    }
    void setImportingBackground(bool importing)
    {
        m.publish(m.m_importingBackground, importing, &StudioModel::importingBackgroundChanged);
    }
    void setMusicImport() { m.m_musicImportID = Uuid::random(); }
    void setSaveFailed() { m.m_saveFailed = true; }
    // One undo and one redo entry of the open timeline.
    void pushHistory()
    {
        m.m_undoHistory.push_back({*m.m_timeline, NoSelection{}, 1});
        m.m_redoHistory.push_back({*m.m_timeline, NoSelection{}, 2});
    }
    // A player with both observers, mid-seek and mid-scrub.
    void installPlayer(std::shared_ptr<PreviewPlayer> player)
    {
        m.publish(m.m_player, std::move(player), &StudioModel::playerChanged);
        m.m_timeObserver = 11;
        m.m_endObserver = 12;
        m.publish(m.m_seeking, true, &StudioModel::seekingChanged);
        m.m_scrubbing = true;
        m.m_resumeAfterScrub = true;
        m.publish(m.m_isPlaying, true, &StudioModel::isPlayingChanged);
        m.m_movie = MoviePreview{};
    }

    SharedTask<void> renderTask() const { return m.m_renderTask; }
    void setRenderTask(SharedTask<void> task)
    {
        m.m_renderTask = std::move(task);
        m.publish(m.m_rendering, true, &StudioModel::renderingChanged);
    }

    SharedTask<void> exportTask() const { return m.m_exportTask; }
    void setExportTask(SharedTask<void> task) { m.m_exportTask = std::move(task); }

    void reset(StudioModel::Stage target) { m.reset(target); }
    void persist() { m.persist(); }
    void finishQuitIfNeeded() { m.finishQuitIfNeeded(); }

private:
    StudioModel &m;
};

} // namespace kestio
