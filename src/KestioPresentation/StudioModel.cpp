#include "FailureText.h"
#include "QtText.h"

#include <KestioApplication/CancellationError.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/RecordingTitle.h>
#include <KestioPresentation/StudioModel.h>

#include <QMimeDatabase>
#include <QPointer>

namespace kestio {

StudioModel::StudioModel(std::shared_ptr<RecordingWorkflow> recording,
                         std::shared_ptr<RecordingLibrary> library,
                         std::shared_ptr<MusicLibrary> musicLibrary,
                         CopyBackgroundMusic copyBackgroundMusic,
                         PreviewSelection previewSelection,
                         BuildMovie buildMovie,
                         AccessProbe inputAccess,
                         AccessProbe accessibilityAccess,
                         std::shared_ptr<StudioShell> shell,
                         SoundProbe soundProbe,
                         QObject *parent)
    : QObject(parent)
    , m_recording(std::move(recording))
    , m_library(std::move(library))
    , m_musicLibrary(std::move(musicLibrary))
    , m_copyBackgroundMusic(std::move(copyBackgroundMusic))
    , m_previewSelection(std::move(previewSelection))
    , m_buildMovie(std::move(buildMovie))
    , m_inputAccess(std::move(inputAccess))
    , m_accessibilityAccess(std::move(accessibilityAccess))
    , m_shell(std::move(shell))
    , m_soundProbe(std::move(soundProbe))
{
    // The workflow outlives nothing it calls back: both callbacks hold the controller
    // weakly, and installing them releases whatever was installed before.
    const QPointer<StudioModel> self(this);
    m_recording->setOnExternalSessionChanged(
        [self](const std::optional<RecordingSessionStatus> &status) {
            if (self) {
                self->externalSessionDidChange(status);
            }
        });
    m_recording->setOnStopRequested([self] {
        if (self) {
            self->stopWasRequested();
        }
    });
}

StudioModel::~StudioModel() = default;

// Views' writes.

void StudioModel::setSourceMode(StudioSourceMode mode)
{
    publish(m_sourceMode, mode, &StudioModel::sourceModeChanged);
}

void StudioModel::setDisplayID(std::optional<std::uint32_t> id)
{
    publish(m_displayID, id, &StudioModel::displayIDChanged);
}

void StudioModel::setWindowID(std::optional<std::uint32_t> id)
{
    publish(m_windowID, id, &StudioModel::windowIDChanged);
}

void StudioModel::setApplicationPID(std::optional<std::int32_t> pid)
{
    publish(m_applicationPID, pid, &StudioModel::applicationPIDChanged);
}

void StudioModel::setTargetPID(std::optional<std::int32_t> pid)
{
    publish(m_targetPID, pid, &StudioModel::targetPIDChanged);
}

void StudioModel::setShowKeys(bool showKeys)
{
    publish(m_showKeys, showKeys, &StudioModel::showKeysChanged);
}

void StudioModel::setCanObserveInput(bool granted)
{
    publish(m_canObserveInput, granted, &StudioModel::canObserveInputChanged);
}

void StudioModel::setCanReadControls(bool granted)
{
    publish(m_canReadControls, granted, &StudioModel::canReadControlsChanged);
}

void StudioModel::setNotice(std::optional<QString> notice)
{
    publish(m_notice, std::move(notice), &StudioModel::noticeChanged);
}

// Read-only values.

bool StudioModel::waitingForStop() const
{
    return m_stage == Stage::Starting || m_stage == Stage::Stopping;
}

bool StudioModel::canSwitchProjects() const
{
    return (m_stage == Stage::Library || m_stage == Stage::Setup || m_stage == Stage::Editing)
           && !m_quitting && !m_exporting && !m_importingBackground && !m_musicImportID;
}

QString StudioModel::projectTitle() const
{
    if (!m_project) {
        return lookUp(QT_TRANSLATE_NOOP("Kestio", "剪辑工作台"));
    }
    return RecordingTitle::title(*m_project);
}

QString StudioModel::lookUp(const char *key) const
{
    return AppLanguage::current().text(key);
}

// Workflow callbacks.

void StudioModel::externalSessionDidChange(const std::optional<RecordingSessionStatus> &status)
{
    publish(m_externalSession, status, &StudioModel::externalSessionChanged);
    if (status) {
        return;
    }
    if (m_quitting) {
        finishQuitIfNeeded();
    } else if (m_stage == Stage::Library) {
        // The recording an agent just finished shows up in the list; not waited for.
        const QPointer<StudioModel> self(this);
        spawnTask([self]() -> QCoro::Task<void> {
            if (self) {
                co_await self->refreshRecordings();
            }
        });
    }
}

void StudioModel::stopWasRequested()
{
    // While starting, start() sees stopRequested() itself once the start completes.
    if (m_stage != Stage::Recording) {
        return;
    }
    const QPointer<StudioModel> self(this);
    spawnTask([self]() -> QCoro::Task<void> {
        if (self) {
            co_await self->stop();
        }
    });
}

// Stages.

void StudioModel::reset(Stage target)
{
    m_navigation = Uuid::random();
    publish(m_openingRecording, std::nullopt, &StudioModel::openingRecordingChanged);
    m_recordingsLoad.reset();
    publish(m_loading, false, &StudioModel::loadingChanged);
    publish(m_notice, std::nullopt, &StudioModel::noticeChanged);

    // The handle stays: an export may be waiting on it.
    m_renderTask.requestStop();
    m_revision = Uuid::random();

    publish(m_rotationDraft, std::nullopt, &StudioModel::rotationDraftChanged);
    publish(m_waitingForExport, false, &StudioModel::waitingForExportChanged);

    detachPlayerObservers();
    if (m_player) {
        m_player->pause();
    }
    publish(m_isPlaying, false, &StudioModel::isPlayingChanged);

    m_movie.reset();
    publish(m_player, nullptr, &StudioModel::playerChanged);

    publish(m_timeline, std::nullopt, &StudioModel::timelineChanged);
    publish(m_take, std::nullopt, &StudioModel::takeChanged);
    publish(m_project, std::nullopt, &StudioModel::projectChanged);
    publish(m_playhead, 0.0, &StudioModel::playheadChanged);
    publish(m_editorSelection, NoSelection{}, &StudioModel::editorSelectionChanged);

    m_undoHistory.clear();
    m_redoHistory.clear();

    publish(m_musicImportID, std::nullopt, &StudioModel::importingMusicChanged);
    publish(m_outputFile, std::nullopt, &StudioModel::outputFileChanged);
    publish(m_rendering, false, &StudioModel::renderingChanged);

    m_recording->reset();

    publish(m_startDate, std::nullopt, &StudioModel::startDateChanged);

    publish(m_stage, target, &StudioModel::stageChanged);
}

void StudioModel::newRecording()
{
    if ((m_stage != Stage::Library && m_stage != Stage::Editing) || m_exporting) {
        return;
    }
    if (m_saveFailed) {
        persist();
    }
    Q_EMIT editorDraftsDue();
    commitPendingRotationDraft();
    if (!m_saveFailed) {
        reset(Stage::Setup);
    }
}

void StudioModel::showLibrary()
{
    if ((m_stage != Stage::Setup && m_stage != Stage::Editing) || m_exporting) {
        return;
    }
    if (m_saveFailed) {
        persist();
    }
    Q_EMIT editorDraftsDue();
    commitPendingRotationDraft();
    if (!m_saveFailed) {
        reset(Stage::Library);
    }
}

void StudioModel::persist()
{
    if (!m_project || !m_timeline) {
        return;
    }
    try {
        m_library->save(m_timeline->edits(), m_project->id);
        m_saveFailed = false;
    } catch (...) {
        // The failure's own text is not shown; the work stays in memory.
        m_saveFailed = true;
        setNotice(
            lookUp(QT_TRANSLATE_NOOP("Kestio", "剪辑进度未能保存到本地。请检查可用磁盘空间。")));
    }
}

void StudioModel::detachPlayerObservers()
{
    if (m_timeObserver && m_player) {
        m_player->removeObserver(*m_timeObserver);
    }
    if (m_endObserver && m_player) {
        m_player->removeObserver(*m_endObserver);
    }
    m_timeObserver.reset();
    m_endObserver.reset();
    m_seekID = Uuid::random();
    publish(m_seeking, false, &StudioModel::seekingChanged);
    m_scrubbing = false;
    m_resumeAfterScrub = false;
}

void StudioModel::finishQuitIfNeeded()
{
    if (m_quitting && !m_exporting && !m_externalSession) {
        Q_EMIT quitApproved();
    }
}

// The recording list.

QCoro::Task<void> StudioModel::loadRecordingsIfNeeded()
{
    if (!m_recordingsLoad) {
        co_await refreshRecordings();
    }
}

void StudioModel::forgetRecordingsLoad()
{
    m_recordingsLoad.reset();
}

QCoro::Task<void> StudioModel::refreshRecordings()
{
    if (m_stage != Stage::Library) {
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingLibrary> library = m_library;
    const Uuid token = Uuid::random();
    m_recordingsLoad = token;
    std::optional<RecordingListResult> result;
    try {
        result.emplace(co_await library->recordings());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        result.emplace(RecordingListFailure{error, failureText(error)});
    }
    // The stage is not checked again: the token alone says whether this load still counts.
    if (self && self->m_recordingsLoad == token) {
        self->publish(self->m_recordings, std::move(result), &StudioModel::recordingsChanged);
    }
}

QCoro::Task<void> StudioModel::rename(RecordingSummary summary, std::optional<std::string> name)
{
    if (m_stage != Stage::Library) {
        co_return;
    }
    try {
        m_library->rename(summary.id, name);
    } catch (...) {
        setNotice(failureText(std::current_exception()));
        co_return;
    }
    co_await refreshRecordings();
}

QCoro::Task<void> StudioModel::deleteRecording(RecordingSummary summary)
{
    if (m_stage != Stage::Library) {
        co_return;
    }
    try {
        m_library->deleteRecording(summary.id);
    } catch (...) {
        setNotice(failureText(std::current_exception()));
        co_return;
    }
    m_navigation = Uuid::random();
    publish(m_openingRecording, std::nullopt, &StudioModel::openingRecordingChanged);
    co_await refreshRecordings();
}

QCoro::Task<void> StudioModel::open(RecordingSummary summary)
{
    if (m_stage != Stage::Library || m_openingRecording) {
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingLibrary> library = m_library;
    const Uuid token = Uuid::random();
    m_navigation = token;
    publish(m_openingRecording, summary.id, &StudioModel::openingRecordingChanged);

    std::optional<EditProject> project;
    std::exception_ptr failure;
    try {
        project.emplace(co_await library->project(summary.id));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (m_stage == Stage::Library && m_navigation == token) {
        if (project) {
            setNotice(std::nullopt);
            openEditor(*project);
        } else {
            setNotice(failureText(failure));
        }
    }
    if (m_navigation == token) {
        publish(m_openingRecording, std::nullopt, &StudioModel::openingRecordingChanged);
    }
}

void StudioModel::openEditor(const EditProject &project)
{
    m_recordingsLoad.reset();
    publish(m_rotationDraft, std::nullopt, &StudioModel::rotationDraftChanged);
    m_saveFailed = false;
    publish(m_project, project.summary(), &StudioModel::projectChanged);
    publish(m_take, project.take(), &StudioModel::takeChanged);
    publish(m_timeline, project.timeline(), &StudioModel::timelineChanged);
    publish(m_stage, Stage::Editing, &StudioModel::stageChanged);
    publish(m_startDate, std::nullopt, &StudioModel::startDateChanged);
    publish(m_editorSelection, NoSelection{}, &StudioModel::editorSelectionChanged);
    publish(m_playhead, 0.0, &StudioModel::playheadChanged);
    m_undoHistory.clear();
    m_redoHistory.clear();
    refreshSourceAudio(project.take().url);
    refreshPreview();
}

void StudioModel::refreshSourceAudio(const std::filesystem::path &url)
{
    publish(m_hasSourceAudio, false, &StudioModel::hasSourceAudioChanged);
    if (!m_soundProbe) {
        return;
    }
    const QPointer<StudioModel> self(this);
    spawnTask([self, url, probe = m_soundProbe]() -> QCoro::Task<void> {
        bool answer = false;
        try {
            answer = co_await probe(url);
        } catch (...) {
            answer = false;
        }
        // Only for the take it was asked about: another take may be open by now.
        if (self && self->m_take && self->m_take->url == url) {
            self->publish(self->m_hasSourceAudio, answer, &StudioModel::hasSourceAudioChanged);
        }
    });
}

// Importing movies.

namespace {

// The generic movie type as concrete MIME names, the form a file dialog filters by.
QStringList movieMimeTypes()
{
    QStringList names;
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith(QLatin1String("video/"))) {
            names.push_back(type.name());
        }
    }
    names.sort();
    return names;
}

} // namespace

void StudioModel::chooseRecordingImport()
{
    if (m_stage != Stage::Library || m_openingRecording || m_importingRecording) {
        return;
    }
    StudioOpenPanel panel;
    panel.mimeTypes = movieMimeTypes();
    panel.allowsMultipleSelection = true;
    panel.prompt = lookUp(QT_TRANSLATE_NOOP("Kestio", "导入"));
    std::vector<std::filesystem::path> urls = m_shell->runOpenPanel(panel);
    if (urls.empty()) {
        return;
    }
    // importMovies() re-checks the stage: the panel's loop may have let anything run.
    const QPointer<StudioModel> self(this);
    spawnTask([self, urls = std::move(urls)]() -> QCoro::Task<void> {
        if (self) {
            co_await self->importMovies(urls);
        }
    });
}

QCoro::Task<void> StudioModel::importMovies(std::vector<std::filesystem::path> urls)
{
    if (m_stage != Stage::Library || m_importingRecording || urls.empty()) {
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingLibrary> library = m_library;
    publish(m_importingRecording, true, &StudioModel::importingRecordingChanged);
    std::exception_ptr firstFailure;
    for (const std::filesystem::path &url : urls) {
        if (m_stage != Stage::Library) {
            break;
        }
        try {
            co_await library->importMovie(url);
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
        if (!self) {
            co_return;
        }
    }
    co_await refreshRecordings();
    if (!self) {
        co_return;
    }
    if (firstFailure && m_stage == Stage::Library) {
        setNotice(failureText(firstFailure));
    }
    publish(m_importingRecording, false, &StudioModel::importingRecordingChanged);
}

} // namespace kestio
