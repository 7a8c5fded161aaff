#pragma once

#include <KestioApplication/EditProject.h>
#include <KestioApplication/MusicLibrary.h>
#include <KestioApplication/RecordingCatalog.h>
#include <KestioApplication/RecordingLibrary.h>
#include <KestioApplication/RecordingSelection.h>
#include <KestioApplication/RecordingSessionStatus.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioApplication/SharedTask.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/ZoomSegment.h>
#include <KestioPresentation/PreviewPlayer.h>
#include <KestioPresentation/QuitReply.h>
#include <KestioPresentation/StudioShell.h>
#include <KestioPresentation/StudioValues.h>

#include <QImage>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace kestio {

// A failed load of the recording list, with the text the library screen shows.
struct RecordingListFailure
{
    std::exception_ptr error;
    QString text;
};

// The recording list as last published: the library's order, or the failure of the load.
using RecordingListResult = std::variant<std::vector<RecordingSummary>, RecordingListFailure>;

// The single controller of the studio window: the stage machine (library, setup,
// starting, recording, stopping, editing), the recording list, the capture-source choice,
// the open take with its working timeline and undo history, the preview movie, the
// export, the agent session's status and the quit protocol. Views and the menu bar item
// observe it and call its operations; the agent command dispatcher calls its agent
// operations.
//
// Main thread only. Each published value has a getter and a change signal that is emitted
// after every assignment, equal values included, also in the middle of a multi-step
// operation: views only schedule a repaint from a signal and never write back from it.
// Asynchronous operations are main-thread coroutines; after each wait they re-check the
// stage or their generation token (the latest request wins) and that the controller still
// exists. Owns the workflow, the library references, the shell and the injected functions.
class StudioModel final : public QObject
{
    Q_OBJECT

public:
    enum class Stage {
        Library,
        Setup,
        Starting,
        Recording,
        Stopping,
        Editing,
    };

    // A typed, uncommitted tilt angle of a zoom segment.
    struct RotationDraft
    {
        // New for every change of the text.
        Uuid id;
        Uuid segment;
        ZoomRotation::Axis axis = ZoomRotation::Axis::X;
        QString text;

        // The trimmed text as a finite number of the default locale; none otherwise.
        std::optional<double> value() const;

        friend bool operator==(const RotationDraft &, const RotationDraft &) = default;
    };

    // Copies an audio file chosen as background music into a new folder inside the take's
    // folder (source file, destination folder) and answers the copy's path.
    using CopyBackgroundMusic =
        std::function<QCoro::Task<std::filesystem::path>(std::filesystem::path,
                                                         std::filesystem::path)>;
    // A still of a capture selection for the setup preview; main thread.
    using PreviewSelection = std::function<QCoro::Task<QImage>(RecordingSelection)>;
    // Renders the preview movie of a take and timeline with its export action; main thread.
    using BuildMovie = std::function<QCoro::Task<MoviePreview>(DemoTake, EditTimeline)>;
    // With true asks the system for the permission, with false only checks.
    using AccessProbe = std::function<bool(bool prompt)>;
    // Whether the movie has an audio track; does its reading off the main thread.
    using SoundProbe = std::function<QCoro::Task<bool>(std::filesystem::path)>;

    StudioModel(std::shared_ptr<RecordingWorkflow> recording,
                std::shared_ptr<RecordingLibrary> library,
                std::shared_ptr<MusicLibrary> musicLibrary,
                CopyBackgroundMusic copyBackgroundMusic,
                PreviewSelection previewSelection,
                BuildMovie buildMovie,
                AccessProbe inputAccess,
                AccessProbe accessibilityAccess,
                std::shared_ptr<StudioShell> shell,
                SoundProbe soundProbe,
                QObject *parent = nullptr);
    ~StudioModel() override;

    // Injected references.
    const std::shared_ptr<RecordingLibrary> &library() const { return m_library; }
    const std::shared_ptr<MusicLibrary> &musicLibrary() const { return m_musicLibrary; }
    const AccessProbe &inputAccess() const { return m_inputAccess; }
    const AccessProbe &accessibilityAccess() const { return m_accessibilityAccess; }

    // Published state.
    Stage stage() const { return m_stage; }
    const std::optional<RecordingSessionStatus> &externalSession() const
    {
        return m_externalSession;
    }
    const std::optional<RecordingCatalog> &catalog() const { return m_catalog; }
    const std::optional<RecordingListResult> &recordings() const { return m_recordings; }
    const std::optional<RecordingID> &openingRecording() const { return m_openingRecording; }
    bool importingRecording() const { return m_importingRecording; }
    bool hasSourceAudio() const { return m_hasSourceAudio; }
    const std::optional<RecordingSummary> &project() const { return m_project; }
    StudioSourceMode sourceMode() const { return m_sourceMode; }
    std::optional<std::uint32_t> displayID() const { return m_displayID; }
    std::optional<std::uint32_t> windowID() const { return m_windowID; }
    std::optional<std::int32_t> applicationPID() const { return m_applicationPID; }
    std::optional<std::int32_t> targetPID() const { return m_targetPID; }
    bool showKeys() const { return m_showKeys; }
    bool canObserveInput() const { return m_canObserveInput; }
    bool canReadControls() const { return m_canReadControls; }
    const std::optional<QString> &notice() const { return m_notice; }
    bool loading() const { return m_loading; }
    const std::optional<std::chrono::system_clock::time_point> &startDate() const
    {
        return m_startDate;
    }
    const std::optional<DemoTake> &take() const { return m_take; }
    const std::optional<EditTimeline> &timeline() const { return m_timeline; }
    const std::shared_ptr<PreviewPlayer> &player() const { return m_player; }
    bool rendering() const { return m_rendering; }
    bool exporting() const { return m_exporting; }
    bool importingBackground() const { return m_importingBackground; }
    bool importingMusic() const { return m_musicImportID.has_value(); }
    const std::optional<std::filesystem::path> &outputFile() const { return m_outputFile; }
    const EditorSelection &editorSelection() const { return m_editorSelection; }
    double playhead() const { return m_playhead; }
    bool isPlaying() const { return m_isPlaying; }
    bool seeking() const { return m_seeking; }
    const std::optional<RotationDraft> &rotationDraft() const { return m_rotationDraft; }
    const std::optional<MoviePreview> &movie() const { return m_movie; }
    bool undoHistoryIsEmpty() const { return m_undoHistory.empty(); }
    bool redoHistoryIsEmpty() const { return m_redoHistory.empty(); }

    // Written by the views: the source choice, showKeys, the permission flags after
    // asking, and the notice when the user dismisses it.
    void setSourceMode(StudioSourceMode mode);
    void setDisplayID(std::optional<std::uint32_t> id);
    void setWindowID(std::optional<std::uint32_t> id);
    void setApplicationPID(std::optional<std::int32_t> pid);
    void setTargetPID(std::optional<std::int32_t> pid);
    void setShowKeys(bool showKeys);
    void setCanObserveInput(bool granted);
    void setCanReadControls(bool granted);
    void setNotice(std::optional<QString> notice);

    // Read-only values.
    bool waitingForStop() const;
    // The editor's title: the project's name, else "录制 · %@" with its date text;
    // "剪辑工作台" without a project.
    QString projectTitle() const;

    // Opens the studio window; installed by the shell and the studio window.
    void setReopenStudio(std::function<void()> action) { m_reopenStudio = std::move(action); }
    // Opens the studio window when something has installed the action; nothing otherwise.
    void reopenStudio()
    {
        if (m_reopenStudio) {
            m_reopenStudio();
        }
    }

    // Recording setup, the studio's own recording, the agent session bridge and quitting.

    // Derived from the catalog and the source choice on every read.
    // The catalog's windows on the chosen display.
    std::vector<CaptureWindow> windows() const;
    // The applications that may be recorded with the primary; none in display mode.
    std::vector<CaptureApplication> targets() const;
    std::optional<RecordingSelection> selection() const;
    bool ready() const;
    QString sourceName() const;

    QCoro::Task<void> refreshSources();
    void recheckPermissions();
    // RecordingWorkflowError without a selection, else the preview's own failures.
    QCoro::Task<QImage> previewScope();
    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    QCoro::Task<void> stopFromMenu();

    QCoro::Task<RecordingCatalog> recordingCatalog();
    QCoro::Task<RecordingSessionStatus> startSession(RecordingID id, RecordingSelection selection);
    QCoro::Task<RecordingSessionStatus> sessionStatus(RecordingID id);
    QCoro::Task<RecordingSessionStatus> stopSession(RecordingID id);
    bool isProjectBusy(const RecordingID &id) const;
    // Opens the recording in the editor for an agent and brings the studio forward.
    QCoro::Task<void> openSessionProject(RecordingID id);

    // Asks what must be asked before the process may end; a non-interactive origin shows
    // no alert and goes on at every question. Later: quitApproved() follows.
    QuitReply prepareToQuit(QuitOrigin origin = QuitOrigin::Menu);

    // Stages.
    void newRecording();
    void showLibrary();

    // The recording list and opening.
    QCoro::Task<void> loadRecordingsIfNeeded();
    void forgetRecordingsLoad();
    QCoro::Task<void> refreshRecordings();
    QCoro::Task<void> rename(RecordingSummary summary, std::optional<std::string> name);
    QCoro::Task<void> deleteRecording(RecordingSummary summary);
    QCoro::Task<void> open(RecordingSummary summary);
    void chooseRecordingImport();
    QCoro::Task<void> importMovies(std::vector<std::filesystem::path> urls);

    // Editing: commits with undo and redo, the selection, timeline item edits, preview and
    // playback, export, appearance and audio.

    // The selected item itself.
    using SelectedSegment = std::variant<SpeedSection, ZoomSegment, SubtitleSegment>;
    // The export panel: given the movie's pixel size, the destination, or none when the
    // user cancelled. Runs a nested event loop.
    using ChooseExport = std::function<std::optional<MovieExportDestination>(Size videoSize)>;

    // An absent selection keeps the current one; an absent playhead keeps the source frame
    // under the playhead.
    void commitEdit(EditTimeline timeline,
                    std::optional<EditorSelection> selection = std::nullopt,
                    std::optional<double> playhead = std::nullopt);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    std::optional<Uuid> selectedZoomID() const;
    std::optional<Uuid> selectedSubtitleID() const;
    std::optional<ZoomSegment> selectedZoom() const;
    std::optional<SubtitleSegment> selectedSubtitle() const;
    bool canSplitFootage() const;
    std::optional<SelectedSegment> segment(const EditorSelection &selection) const;
    void selectTrackItem(EditorSelection selection);
    // The timeline a lane edit starts from, with a pending typed tilt already applied.
    std::optional<EditTimeline> timelineForTrackEdit();
    void selectZoom(std::optional<Uuid> id);
    void selectFootage(std::optional<TimeRange> range);
    void selectSubtitle(std::optional<Uuid> id);
    void selectSpeedSection(double outputTime);

    void createZoom(TimeRange outputRange);
    void createSubtitle(TimeRange outputRange);
    void deleteTimelineItem(const EditorSelection &selection);
    void splitFootage();
    void commitZoomDrag(const Uuid &id, TrackRangeEdit edit, double delta);
    void commitSubtitleDrag(const Uuid &id, TrackRangeEdit edit, double delta);
    // The recording's default zoom depth, stored as given.
    void adjustZoom(double depth);
    void setPlaybackSpeed(PlaybackSpeed speed, const SpeedSection &section);
    void setZoomPosition(const ZoomPosition &position);
    void setZoomDepth(std::optional<double> depth);
    void setZoomRotation(const ZoomRotation &rotation, bool reveal);
    void setRotationAxis(ZoomRotation::Axis axis, double degrees);
    void updateRotationDraft(const QString &text, ZoomRotation::Axis axis, const Uuid &zoom);
    void commitRotationDraft(const Uuid &draft, bool reveal);
    void setSubtitleText(const std::string &text, const Uuid &id);
    bool fixZoomCenter(Point previewPoint);

    void seek(double outputTime);
    void beginScrub();
    void endScrub();
    void stepFrame(int frames);
    void togglePlayback();
    // The playhead snapped to the start of the frame it shows.
    double displayedFrameTime() const;
    bool canTargetFrame() const;
    void pausePlayback();
    void pauseForTimelineEdit();
    void retryPreview();
    std::optional<Size> previewVideoSize() const;
    bool waitingForExport() const { return m_waitingForExport; }

    // `export` is a C++ keyword.
    void exportMovie(ChooseExport choose);
    bool canRequestExport() const;
    void cancelExport();

    void chooseBackgroundImage();
    void chooseBackgroundMusic();
    QCoro::Task<bool> applyBackgroundMusic(std::filesystem::path url);
    void setBackgroundMusic(std::optional<std::filesystem::path> url);
    void updateOriginalAudio(double level);
    void toggleOriginalAudio();
    void updateAppearance(const std::function<void(MovieAppearance &)> &change);

Q_SIGNALS:
    void stageChanged();
    void externalSessionChanged();
    void catalogChanged();
    void recordingsChanged();
    void openingRecordingChanged();
    void importingRecordingChanged();
    void hasSourceAudioChanged();
    void projectChanged();
    void sourceModeChanged();
    void displayIDChanged();
    void windowIDChanged();
    void applicationPIDChanged();
    void targetPIDChanged();
    void showKeysChanged();
    void canObserveInputChanged();
    void canReadControlsChanged();
    void noticeChanged();
    void loadingChanged();
    void startDateChanged();
    void takeChanged();
    void timelineChanged();
    void playerChanged();
    void renderingChanged();
    void exportingChanged();
    void importingBackgroundChanged();
    void importingMusicChanged();
    void outputFileChanged();
    void editorSelectionChanged();
    void playheadChanged();
    void isPlayingChanged();
    void seekingChanged();
    void rotationDraftChanged();
    void waitingForExportChanged();

    // Emitted synchronously before the controller leaves the editor, quits, opens a
    // project for an agent or exports: editor fields holding typed text commit it now,
    // while the timeline it belongs to is still open.
    void editorDraftsDue();
    // A pending quit may now proceed: nothing is left running.
    void quitApproved();

private:
    // One editor state: an entry of the undo and redo stacks. Holds the timeline by value.
    struct EditorSnapshot
    {
        EditTimeline timeline;
        EditorSelection selection;
        double playhead = 0;
    };

    template<typename T, typename U>
    void publish(T &field, U &&value, void (StudioModel::*changed)())
    {
        field = std::forward<U>(value);
        Q_EMIT(this->*changed)();
    }

    void externalSessionDidChange(const std::optional<RecordingSessionStatus> &status);
    void stopWasRequested();

    void reset(Stage target);
    void persist();
    void detachPlayerObservers();
    void finishQuitIfNeeded();
    bool canSwitchProjects() const;

    // Recording and quitting internals.
    std::optional<std::int32_t> primaryApplication() const;
    // Unhide, reopen the window, activate.
    void showStudio();
    // The default alert's answer: whether the second button was chosen.
    bool goesOn(const StudioAlert &alert, QuitOrigin origin);
    // Opens the window after the current event, unless the controller is gone by then.
    void reopenStudioLater();

    void openEditor(const EditProject &project);
    void refreshSourceAudio(const std::filesystem::path &url);
    // Renders the preview of the open take; completed by the preview operations.
    void refreshPreview();
    // Commits a pending typed tilt before a stage change; completed by the timeline edits.
    void commitPendingRotationDraft();

    QString lookUp(const char *key) const;

    // Editing internals.
    std::optional<EditorSnapshot> snapshot() const;
    void restore(EditorSnapshot state);
    void stepHistory(std::vector<EditorSnapshot> &from, std::vector<EditorSnapshot> &to);
    QCoro::Task<void>
    renderPreview(Uuid render, DemoTake take, EditTimeline timeline, std::stop_token stop);
    void observePlayback(const std::shared_ptr<PreviewPlayer> &player);
    // Pauses the player and takes its time as the playhead, so the paused picture and the
    // time agree (the periodic observer may be up to a tick behind).
    void pausePlayer();
    // The player's time as the playhead, unless a seek or a scrub holds the playhead.
    void takePlayerTime();
    double timelineDuration() const; // 0 without a timeline
    double withinTimeline(double outputTime) const;
    bool readyForExport() const;
    void presentExport(const ChooseExport &choose);
    QCoro::Task<void>
    awaitRenderForExport(Uuid awaited, SharedTask<void> render, ChooseExport choose);
    QCoro::Task<void> loadBackgroundImage(std::filesystem::path url, std::filesystem::path movie);
    std::optional<EditorSelection> scaledFootage(const EditTimeline &before,
                                                 const EditTimeline &after) const;

    // Injected at construction.
    std::shared_ptr<RecordingWorkflow> m_recording;
    std::shared_ptr<RecordingLibrary> m_library;
    std::shared_ptr<MusicLibrary> m_musicLibrary;
    CopyBackgroundMusic m_copyBackgroundMusic;
    PreviewSelection m_previewSelection;
    BuildMovie m_buildMovie;
    AccessProbe m_inputAccess;
    AccessProbe m_accessibilityAccess;
    std::shared_ptr<StudioShell> m_shell;
    SoundProbe m_soundProbe;

    // Published.
    Stage m_stage = Stage::Library;
    std::optional<RecordingSessionStatus> m_externalSession;
    std::optional<RecordingCatalog> m_catalog;
    std::optional<RecordingListResult> m_recordings;
    std::optional<RecordingID> m_openingRecording;
    bool m_importingRecording = false;
    bool m_hasSourceAudio = false;
    std::optional<RecordingSummary> m_project;
    StudioSourceMode m_sourceMode = StudioSourceMode::Window;
    std::optional<std::uint32_t> m_displayID;
    std::optional<std::uint32_t> m_windowID;
    std::optional<std::int32_t> m_applicationPID;
    std::optional<std::int32_t> m_targetPID;
    bool m_showKeys = false;
    bool m_canObserveInput = false;
    bool m_canReadControls = false;
    std::optional<QString> m_notice;
    bool m_loading = false;
    std::optional<std::chrono::system_clock::time_point> m_startDate;
    std::optional<DemoTake> m_take;
    std::optional<EditTimeline> m_timeline;
    std::shared_ptr<PreviewPlayer> m_player;
    bool m_rendering = false;
    bool m_exporting = false;
    bool m_importingBackground = false;
    std::optional<Uuid> m_musicImportID;
    std::optional<std::filesystem::path> m_outputFile;
    EditorSelection m_editorSelection;
    double m_playhead = 0;
    bool m_isPlaying = false;
    bool m_seeking = false;
    std::optional<RotationDraft> m_rotationDraft;
    bool m_waitingForExport = false;

    // Plain state.
    std::optional<Uuid> m_draftRevision;
    bool m_saveFailed = false;
    std::vector<EditorSnapshot> m_undoHistory;
    std::vector<EditorSnapshot> m_redoHistory;
    std::optional<PreviewPlayer::Observer> m_timeObserver;
    std::optional<PreviewPlayer::Observer> m_endObserver;
    Uuid m_seekID = Uuid::random();
    bool m_scrubbing = false;
    bool m_resumeAfterScrub = false;
    std::optional<MoviePreview> m_movie;
    SharedTask<void> m_renderTask;
    SharedTask<void> m_exportTask;
    Uuid m_revision = Uuid::random();
    Uuid m_navigation = Uuid::random();
    std::optional<Uuid> m_recordingsLoad;
    bool m_quitting = false;
    std::function<void()> m_reopenStudio;

    friend class StudioModelProbe;
};

} // namespace kestio
