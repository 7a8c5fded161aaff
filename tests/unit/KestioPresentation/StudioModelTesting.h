#pragma once

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeLibraries.h>
#include <KestioTestSupport/FakeRecording.h>

#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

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

    void reset(StudioModel::Stage target) { m.reset(target); }
    void persist() { m.persist(); }
    void finishQuitIfNeeded() { m.finishQuitIfNeeded(); }

private:
    StudioModel &m;
};

namespace test {

class FakeStudioShell : public StudioShell
{
public:
    void hideStudio() override { ++hides; }
    void unhideStudio() override { ++unhides; }
    void activateStudio() override { ++activations; }
    int runAlert(const StudioAlert &alert) override
    {
        alerts.push_back(alert);
        return alertAnswer;
    }
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &panel) override
    {
        panels.push_back(panel);
        return chosen;
    }
    std::uint32_t mainDisplayID() override { return mainDisplay; }

    int hides = 0;
    int unhides = 0;
    int activations = 0;
    int alertAnswer = 0;
    std::vector<StudioAlert> alerts;
    std::vector<StudioOpenPanel> panels;
    std::vector<std::filesystem::path> chosen;
    std::uint32_t mainDisplay = 1;
};

class FakePreviewPlayer : public PreviewPlayer
{
public:
    void pause() override { ++pauses; }
    void removeObserver(Observer observer) override { removed.insert(observer); }

    int pauses = 0;
    std::set<Observer> removed;
};

// The sound probe: answers per movie, each movie behind its own gate.
struct FakeSoundProbe
{
    std::map<std::filesystem::path, bool> answers;
    std::map<std::filesystem::path, FakeGate> gates;
    std::vector<std::filesystem::path> asked;

    StudioModel::SoundProbe function()
    {
        return [this](std::filesystem::path url) -> QCoro::Task<bool> {
            asked.push_back(url);
            co_await gates[url].pass();
            co_return answers[url];
        };
    }
};

// A controller over the fakes and the real workflow over its fakes.
class StudioFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        useLanguage(QStringLiteral("zh-Hans"));
        makeModel();
    }

    void TearDown() override
    {
        model.reset();
        settle();
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
            .remove(QString::fromUtf8(AppLanguage::preferenceKey));
    }

    static void useLanguage(const QString &rawValue)
    {
        QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
        settings.setValue(QString::fromUtf8(AppLanguage::preferenceKey), rawValue);
        settings.sync();
    }

    void makeModel()
    {
        model = std::make_unique<StudioModel>(
            workflow,
            library,
            music,
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [this](bool prompt) {
                inputAsked.push_back(prompt);
                return true;
            },
            [this](bool prompt) {
                accessibilityAsked.push_back(prompt);
                return true;
            },
            shell,
            sound.function());
        probe = std::make_unique<StudioModelProbe>(*model);
    }

    // Opens the recording in the editor through the library screen.
    void openInEditor(const RecordingSummary &summary)
    {
        wait(model->open(summary));
        settle();
        ASSERT_EQ(model->stage(), StudioModel::Stage::Editing);
    }

    CallLog log;
    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>(&log);
    std::shared_ptr<FakeRecordingWorkspace> workspace =
        std::make_shared<FakeRecordingWorkspace>(&log);
    std::shared_ptr<RecordingWorkflow> workflow = RecordingWorkflow::create(sources, workspace);
    std::shared_ptr<FakeRecordingLibrary> library = std::make_shared<FakeRecordingLibrary>();
    std::shared_ptr<FakeMusicLibrary> music = std::make_shared<FakeMusicLibrary>();
    std::shared_ptr<FakeStudioShell> shell = std::make_shared<FakeStudioShell>();
    FakeSoundProbe sound;
    std::vector<bool> inputAsked;
    std::vector<bool> accessibilityAsked;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<StudioModelProbe> probe;
};

} // namespace test
} // namespace kestio
