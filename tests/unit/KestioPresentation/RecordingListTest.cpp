#include "StudioModelTesting.h"

#include <KestioApplication/RecordingSelection.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

// Runs an operation without waiting for it; done tells when it has ended.
struct Launched
{
    bool done = false;
};

std::shared_ptr<Launched> launch(QCoro::Task<void> task)
{
    auto launched = std::make_shared<Launched>();
    [](QCoro::Task<void> running, std::shared_ptr<Launched> into) -> QCoro::Task<void> {
        co_await running;
        into->done = true;
    }(std::move(task), launched);
    return launched;
}

std::vector<RecordingSummary> listed(const StudioModel &model)
{
    if (!model.recordings()) {
        return {};
    }
    const auto *list = std::get_if<std::vector<RecordingSummary>>(&*model.recordings());
    return list ? *list : std::vector<RecordingSummary>{};
}

QString text(RecordingLibraryErrorCase kind)
{
    return QString::fromUtf8(RecordingLibraryError(kind).description());
}

// Imports fail for files whose names say so.
class ImportingLibrary : public FakeRecordingLibrary
{
public:
    QCoro::Task<RecordingSummary> importMovie(std::filesystem::path from) override
    {
        co_await importGate.pass();
        if (from.stem() == "unplayable") {
            throw RecordingLibraryError(RecordingLibraryErrorCase::UnplayableFootage);
        }
        if (from.stem() == "full") {
            throw RecordingLibraryError(RecordingLibraryErrorCase::CannotSave);
        }
        co_return add(5, from.stem().string());
    }
};

class RecordingListTest : public StudioFixture
{};

TEST_F(RecordingListTest, TwoLoadsInARowStartOneAndTheTokenStays)
{
    const RecordingSummary first = library->add(3);
    library->listGate.hold();
    auto a = launch(model->loadRecordingsIfNeeded());
    auto b = launch(model->loadRecordingsIfNeeded());
    settle();
    EXPECT_TRUE(b->done);
    EXPECT_EQ(library->listGate.calls(), 1);
    EXPECT_FALSE(model->recordings());
    library->listGate.release();
    settle();
    EXPECT_TRUE(a->done);
    EXPECT_EQ(listed(*model), std::vector<RecordingSummary>{first});
    EXPECT_TRUE(probe->recordingsLoad());
    wait(model->loadRecordingsIfNeeded());
    EXPECT_EQ(library->listGate.calls(), 1);
}

TEST_F(RecordingListTest, ForgettingDuringALoadPublishesNothingAndTheNextVisitLoads)
{
    library->add(3);
    library->listGate.hold();
    launch(model->loadRecordingsIfNeeded());
    settle();
    model->forgetRecordingsLoad();
    library->listGate.release();
    settle();
    EXPECT_FALSE(model->recordings());
    wait(model->loadRecordingsIfNeeded());
    EXPECT_EQ(library->listGate.calls(), 2);
    EXPECT_EQ(listed(*model).size(), 1U);
}

TEST_F(RecordingListTest, ARefreshKeepsTheOldResultUntilTheNewOneReplacesIt)
{
    library->add(3);
    wait(model->refreshRecordings());
    ASSERT_EQ(listed(*model).size(), 1U);

    library->listGate.hold();
    launch(model->refreshRecordings());
    settle();
    EXPECT_EQ(listed(*model).size(), 1U);
    library->listGate.failWith(RecordingLibraryError(RecordingLibraryErrorCase::Unavailable));
    library->listGate.release();
    settle();
    ASSERT_TRUE(model->recordings());
    const auto *failure = std::get_if<RecordingListFailure>(&*model->recordings());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text, text(RecordingLibraryErrorCase::Unavailable));
    EXPECT_FALSE(model->notice());
}

TEST_F(RecordingListTest, ALoadPublishesEvenWhenTheStageChangedMeanwhile)
{
    // Only the token decides after the wait; the stage is checked before it.
    library->add(3);
    library->listGate.hold();
    launch(model->refreshRecordings());
    settle();
    probe->setStage(Stage::Setup);
    library->listGate.release();
    settle();
    EXPECT_EQ(listed(*model).size(), 1U);
}

TEST_F(RecordingListTest, LibraryOperationsActOnlyOnTheLibraryStage)
{
    const RecordingSummary summary = library->add(3);
    shell->chosen = {"/movies/a.mp4"};
    for (Stage stage :
         {Stage::Setup, Stage::Starting, Stage::Recording, Stage::Stopping, Stage::Editing}) {
        SCOPED_TRACE(static_cast<int>(stage));
        probe->setStage(stage);
        wait(model->refreshRecordings());
        wait(model->rename(summary, std::string("new")));
        wait(model->deleteRecording(summary));
        wait(model->open(summary));
        model->chooseRecordingImport();
        wait(model->importMovies({"/movies/b.mp4"}));
        settle();
        EXPECT_EQ(model->stage(), stage);
    }
    EXPECT_EQ(library->listGate.calls(), 0);
    EXPECT_EQ(library->projectCalls, 0);
    EXPECT_EQ(library->importGate.calls(), 0);
    EXPECT_TRUE(shell->panels.empty());
    ASSERT_EQ(library->entries.size(), 1U);
    EXPECT_FALSE(library->entries.begin()->second.summary.name);
    EXPECT_FALSE(probe->recordingsLoad());
}

TEST_F(RecordingListTest, AnAgentSessionEndingOnTheLibraryLoadsTheListOnce)
{
    const RecordingSelection display{RecordingPrimary::display(1), 1, {}, {}, {}};
    for (Stage stage : {Stage::Library, Stage::Setup, Stage::Editing}) {
        SCOPED_TRACE(static_cast<int>(stage));
        makeModel();
        probe->setStage(stage);
        const RecordingID agent;
        wait(workflow->startSession(agent, display));
        settle();
        ASSERT_TRUE(model->externalSession());
        EXPECT_EQ(model->externalSession()->id, agent);
        const int before = library->listGate.calls();
        wait(workflow->stopSession(agent));
        settle();
        EXPECT_FALSE(model->externalSession());
        EXPECT_EQ(library->listGate.calls() - before, stage == Stage::Library ? 1 : 0);
    }
}

TEST_F(RecordingListTest, RenamePassesTheNameUnchangedAndRefreshes)
{
    const RecordingSummary summary = library->add(3, std::string("old"));
    wait(model->rename(summary, std::string("  spaced  ")));
    EXPECT_EQ(library->entries[summary.id].summary.name, std::string("  spaced  "));
    EXPECT_EQ(listed(*model).front().name, std::string("  spaced  "));
    wait(model->rename(summary, std::nullopt));
    EXPECT_FALSE(library->entries[summary.id].summary.name);
    EXPECT_EQ(library->listGate.calls(), 2);
    EXPECT_FALSE(model->notice());
}

TEST_F(RecordingListTest, FailedRenameOrDeleteShowsTheFailureAndKeepsTheList)
{
    const RecordingSummary gone{RecordingID(), {}, {}, 1, std::nullopt};
    const Uuid navigation = probe->navigation();
    wait(model->rename(gone, std::string("x")));
    EXPECT_EQ(model->notice(), text(RecordingLibraryErrorCase::Unavailable));
    model->setNotice(std::nullopt);
    wait(model->deleteRecording(gone));
    EXPECT_EQ(model->notice(), text(RecordingLibraryErrorCase::Unavailable));
    EXPECT_EQ(probe->navigation(), navigation);
    EXPECT_EQ(library->listGate.calls(), 0);
}

TEST_F(RecordingListTest, ADeleteDropsAPendingOpen)
{
    const RecordingSummary opened = library->add(3);
    const RecordingSummary deleted = library->add(4);
    library->projectGate.hold();
    auto opening = launch(model->open(opened));
    settle();
    EXPECT_EQ(model->openingRecording(), opened.id);

    wait(model->deleteRecording(deleted));
    EXPECT_FALSE(model->openingRecording());
    EXPECT_EQ(library->trashed, std::vector<RecordingID>{deleted.id});
    EXPECT_EQ(listed(*model), std::vector<RecordingSummary>{opened});

    library->projectGate.release();
    settle();
    EXPECT_TRUE(opening->done);
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_FALSE(model->project());
    EXPECT_FALSE(model->openingRecording());
}

TEST_F(RecordingListTest, OneOpenAtATime)
{
    const RecordingSummary first = library->add(3);
    const RecordingSummary second = library->add(4);
    library->projectGate.hold();
    launch(model->open(first));
    settle();
    wait(model->open(second));
    EXPECT_EQ(library->projectCalls, 1);
    EXPECT_EQ(model->openingRecording(), first.id);
    library->projectGate.release();
    settle();
    EXPECT_EQ(model->project()->id, first.id);
}

TEST_F(RecordingListTest, ResetDuringAnOpenDropsItsResult)
{
    const RecordingSummary summary = library->add(3);
    library->projectGate.hold();
    launch(model->open(summary));
    settle();
    probe->reset(Stage::Library);
    EXPECT_FALSE(model->openingRecording());
    library->projectGate.release();
    settle();
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_FALSE(model->project());
    EXPECT_FALSE(model->openingRecording());
}

TEST_F(RecordingListTest, AStaleOpenLeavesTheNewerOpensMarkAlone)
{
    const RecordingSummary stale = library->add(3);
    const RecordingSummary fresh = library->add(4);
    std::vector<std::pair<std::optional<RecordingID>, Stage>> marks;
    QObject::connect(model.get(), &StudioModel::openingRecordingChanged, [&] {
        marks.emplace_back(model->openingRecording(), model->stage());
    });
    library->projectGate.hold();
    launch(model->open(stale));
    settle();
    probe->reset(Stage::Library);
    launch(model->open(fresh));
    settle();
    library->projectGate.release();
    settle();
    const std::vector<std::pair<std::optional<RecordingID>, Stage>> expected = {
        {stale.id, Stage::Library},
        {std::nullopt, Stage::Library},
        {fresh.id, Stage::Library},
        {std::nullopt, Stage::Editing},
    };
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(model->project()->id, fresh.id);
}

TEST_F(RecordingListTest, AFailedOpenShowsTheLibrarysTextAndStaysOnTheLibrary)
{
    const RecordingSummary summary = library->add(3);
    library->projectGate.failWith(RecordingLibraryError(RecordingLibraryErrorCase::MissingFootage));
    wait(model->open(summary));
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_EQ(model->notice(), text(RecordingLibraryErrorCase::MissingFootage));
    EXPECT_FALSE(model->openingRecording());
}

TEST_F(RecordingListTest, OpeningEntersTheEditorInOneStep)
{
    const RecordingSummary summary = library->add(3, std::string("Demo"));
    wait(model->refreshRecordings());
    ASSERT_TRUE(probe->recordingsLoad());
    model->setNotice(QStringLiteral("earlier failure"));
    probe->setSaveFailed();
    sound.answers[library->entries[summary.id].take.url] = true;

    std::vector<std::string> seen;
    QObject::connect(model.get(), &StudioModel::stageChanged, [&] {
        // Everything the editor shows is in place when the stage changes.
        seen.push_back(model->project() && model->take() && model->timeline() ? "ready"
                                                                              : "missing");
    });
    wait(model->open(summary));
    EXPECT_EQ(seen, std::vector<std::string>{"ready"});
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_EQ(model->project(), summary);
    EXPECT_EQ(model->take()->url, library->entries[summary.id].take.url);
    EXPECT_EQ(model->timeline()->edits(), EditDecisions::standard());
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->openingRecording());
    EXPECT_FALSE(model->startDate());
    EXPECT_FALSE(probe->recordingsLoad());
    EXPECT_FALSE(probe->saveFailed());
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_FALSE(model->hasSourceAudio());
    settle();
    EXPECT_TRUE(model->hasSourceAudio());
    EXPECT_EQ(sound.asked, std::vector<std::filesystem::path>{model->take()->url});
}

TEST_F(RecordingListTest, ALateSoundProbeIsIgnored)
{
    const RecordingSummary first = library->add(3);
    const RecordingSummary second = library->add(4);
    const auto firstMovie = library->entries[first.id].take.url;
    const auto secondMovie = library->entries[second.id].take.url;
    sound.answers[firstMovie] = false;
    sound.answers[secondMovie] = true;
    sound.gates[firstMovie].hold();

    openInEditor(first);
    model->showLibrary();
    openInEditor(second);
    EXPECT_TRUE(model->hasSourceAudio());
    sound.gates[firstMovie].release();
    settle();
    EXPECT_TRUE(model->hasSourceAudio());
}

TEST_F(RecordingListTest, AFailingSoundProbeLeavesNoSound)
{
    const RecordingSummary summary = library->add(3);
    const auto movie = library->entries[summary.id].take.url;
    sound.answers[movie] = true;
    sound.gates[movie].failWith(std::runtime_error("unreadable"));
    openInEditor(summary);
    settle();
    EXPECT_FALSE(model->hasSourceAudio());
}

TEST_F(RecordingListTest, ThreeImportsOfWhichTheSecondAndThirdFail)
{
    auto importing = std::make_shared<ImportingLibrary>();
    library = importing;
    makeModel();
    std::vector<bool> importingSeen;
    QObject::connect(model.get(), &StudioModel::importingRecordingChanged, [&] {
        importingSeen.push_back(model->importingRecording());
    });

    wait(model->importMovies({"/movies/kept.mp4", "/movies/unplayable.mp4", "/movies/full.mp4"}));

    EXPECT_EQ(importing->importGate.calls(), 3);
    ASSERT_EQ(listed(*model).size(), 1U);
    EXPECT_EQ(listed(*model).front().name, std::string("kept"));
    EXPECT_EQ(model->notice(), text(RecordingLibraryErrorCase::UnplayableFootage));
    EXPECT_EQ(importingSeen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(model->importingRecording());
}

TEST_F(RecordingListTest, AnImportStopsWhenAnOpenLeavesTheLibrary)
{
    const RecordingSummary summary = library->add(3);
    library->importGate.hold();
    auto importing = launch(model->importMovies({"/movies/a.mp4", "/movies/b.mp4"}));
    settle();
    ASSERT_TRUE(model->importingRecording());
    wait(model->open(summary));
    ASSERT_EQ(model->stage(), Stage::Editing);
    library->importGate.failWith(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
    library->importGate.release();
    settle();
    EXPECT_TRUE(importing->done);
    EXPECT_EQ(library->importGate.calls(), 1);
    EXPECT_EQ(library->listGate.calls(), 0);
    // Not on the library stage: no notice.
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->importingRecording());
}

TEST_F(RecordingListTest, ChoosingAnImportAsksForMoviesThenImportsThem)
{
    // Cancelled: nothing happens.
    model->chooseRecordingImport();
    ASSERT_EQ(shell->panels.size(), 1U);
    const StudioOpenPanel &panel = shell->panels.front();
    EXPECT_TRUE(panel.allowsMultipleSelection);
    EXPECT_EQ(panel.prompt, QStringLiteral("导入"));
    EXPECT_TRUE(panel.mimeTypes.contains(QStringLiteral("video/mp4")));
    EXPECT_TRUE(panel.mimeTypes.contains(QStringLiteral("video/quicktime")));
    for (const QString &type : panel.mimeTypes) {
        EXPECT_TRUE(type.startsWith(QStringLiteral("video/"))) << type.toStdString();
    }
    settle();
    EXPECT_EQ(library->importGate.calls(), 0);

    useLanguage(QStringLiteral("en"));
    shell->chosen = {"/movies/one.mp4", "/movies/two.mov"};
    model->chooseRecordingImport();
    ASSERT_EQ(shell->panels.size(), 2U);
    EXPECT_EQ(shell->panels.back().prompt, QStringLiteral("Import"));
    // The import begins after the panel's caller has finished.
    EXPECT_FALSE(model->importingRecording());
    settle();
    EXPECT_EQ(library->importGate.calls(), 2);
    EXPECT_EQ(listed(*model).size(), 2U);
}

TEST_F(RecordingListTest, NoImportPanelWhileOpeningOrImporting)
{
    const RecordingSummary summary = library->add(3);
    shell->chosen = {"/movies/a.mp4"};
    library->projectGate.hold();
    launch(model->open(summary));
    settle();
    model->chooseRecordingImport();
    EXPECT_TRUE(shell->panels.empty());
    probe->reset(Stage::Library);
    library->projectGate.release();
    settle();

    library->importGate.hold();
    launch(model->importMovies({"/movies/b.mp4"}));
    settle();
    model->chooseRecordingImport();
    EXPECT_TRUE(shell->panels.empty());
    library->importGate.release();
    settle();
}

TEST_F(RecordingListTest, ProjectTitleInBothLanguages)
{
    // 2024-03-05 14:07:09 UTC.
    const auto recordedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1709647629));
    const RecordingSummary unnamed = library->add(3);
    library->entries[unnamed.id].summary.recordedAt = recordedAt;
    const RecordingSummary named = library->add(3, std::string("Launch %@ demo"));

    struct Case
    {
        const char *language;
        std::optional<RecordingSummary> open;
        QString title;
    };
    const Case cases[] = {
        {"zh-Hans", std::nullopt, QStringLiteral("剪辑工作台")},
        {"en", std::nullopt, QStringLiteral("Editing Workbench")},
        {"zh-Hans", unnamed, QStringLiteral("录制 · 3月5日 14:07")},
        {"en", unnamed, QStringLiteral("Recording · Mar 5, 14:07")},
        {"zh-Hans", named, QStringLiteral("Launch %@ demo")},
        {"en", named, QStringLiteral("Launch %@ demo")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.open ? " open" : " none"));
        useLanguage(QString::fromUtf8(c.language));
        if (c.open) {
            model->showLibrary();
            openInEditor(*c.open);
        }
        EXPECT_EQ(model->projectTitle(), c.title);
    }
}

} // namespace
} // namespace kestio::test
