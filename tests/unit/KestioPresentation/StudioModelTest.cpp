#include "StudioModelTesting.h"

#include <KestioApplication/RecordingSelection.h>

#include <gtest/gtest.h>

#include <string>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

const char *name(Stage stage)
{
    switch (stage) {
    case Stage::Library:
        return "library";
    case Stage::Setup:
        return "setup";
    case Stage::Starting:
        return "starting";
    case Stage::Recording:
        return "recording";
    case Stage::Stopping:
        return "stopping";
    case Stage::Editing:
        return "editing";
    }
    return "?";
}

constexpr Stage kAllStages[] = {Stage::Library,
                                Stage::Setup,
                                Stage::Starting,
                                Stage::Recording,
                                Stage::Stopping,
                                Stage::Editing};

const QString kSaveNotice = QStringLiteral("剪辑进度未能保存到本地。请检查可用磁盘空间。");

class StudioModelTest : public StudioFixture
{};

TEST_F(StudioModelTest, NewControllerHoldsEveryInitialValue)
{
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_FALSE(model->externalSession());
    EXPECT_FALSE(model->catalog());
    EXPECT_FALSE(model->recordings());
    EXPECT_FALSE(model->openingRecording());
    EXPECT_FALSE(model->importingRecording());
    EXPECT_FALSE(model->hasSourceAudio());
    EXPECT_FALSE(model->project());
    EXPECT_EQ(model->sourceMode(), StudioSourceMode::Window);
    EXPECT_FALSE(model->displayID());
    EXPECT_FALSE(model->windowID());
    EXPECT_FALSE(model->applicationPID());
    EXPECT_FALSE(model->targetPID());
    EXPECT_FALSE(model->showKeys());
    EXPECT_FALSE(model->canObserveInput());
    EXPECT_FALSE(model->canReadControls());
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->startDate());
    EXPECT_FALSE(model->take());
    EXPECT_FALSE(model->timeline());
    EXPECT_FALSE(model->player());
    EXPECT_FALSE(model->rendering());
    EXPECT_FALSE(model->exporting());
    EXPECT_FALSE(model->importingBackground());
    EXPECT_FALSE(model->importingMusic());
    EXPECT_FALSE(model->outputFile());
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->seeking());
    EXPECT_FALSE(model->rotationDraft());
    EXPECT_FALSE(model->movie());
    EXPECT_TRUE(model->undoHistoryIsEmpty());
    EXPECT_TRUE(model->redoHistoryIsEmpty());
    EXPECT_FALSE(model->waitingForStop());

    EXPECT_FALSE(probe->waitingForExport());
    EXPECT_FALSE(probe->draftRevision());
    EXPECT_FALSE(probe->saveFailed());
    EXPECT_FALSE(probe->hasObservers());
    EXPECT_FALSE(probe->scrubbing());
    EXPECT_FALSE(probe->resumeAfterScrub());
    EXPECT_FALSE(probe->hasMovie());
    EXPECT_FALSE(probe->recordingsLoad());
    EXPECT_FALSE(probe->quitting());
    EXPECT_FALSE(probe->hasReopenStudio());
    EXPECT_TRUE(probe->canSwitchProjects());
    // Three fresh tokens.
    EXPECT_NE(probe->seekID(), probe->revision());
    EXPECT_NE(probe->revision(), probe->navigation());
    EXPECT_NE(probe->seekID(), Uuid());

    EXPECT_EQ(model->library(), library);
    EXPECT_EQ(model->musicLibrary(), music);
    EXPECT_TRUE(model->inputAccess()(false));
    EXPECT_TRUE(model->accessibilityAccess()(true));
    EXPECT_EQ(inputAsked, std::vector<bool>{false});
    EXPECT_EQ(accessibilityAsked, std::vector<bool>{true});
    // Nothing was asked of the library or the workflow.
    EXPECT_EQ(library->listGate.calls(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(StudioModelTest, StageOperationsFollowTheTransitionTable)
{
    struct Operation
    {
        const char *name;
        void (StudioModel::*call)();
        std::set<Stage> from;
        Stage to;
    };
    const Operation operations[] = {
        {"newRecording",
         &StudioModel::newRecording,
         {Stage::Library, Stage::Editing},
         Stage::Setup},
        {"showLibrary", &StudioModel::showLibrary, {Stage::Setup, Stage::Editing}, Stage::Library},
    };
    for (const Operation &operation : operations) {
        for (Stage stage : kAllStages) {
            for (bool exporting : {false, true}) {
                SCOPED_TRACE(std::string(operation.name) + " from " + name(stage)
                             + (exporting ? " while exporting" : ""));
                probe->setStage(stage);
                probe->setExporting(exporting);
                const Uuid navigation = probe->navigation();
                (model.get()->*operation.call)();
                const bool acts = !exporting && operation.from.contains(stage);
                EXPECT_EQ(model->stage(), acts ? operation.to : stage);
                EXPECT_EQ(probe->navigation() != navigation, acts);
            }
        }
    }
    probe->setExporting(false);
}

TEST_F(StudioModelTest, WaitingForStopAndCanSwitchProjectsFollowTheStage)
{
    for (Stage stage : kAllStages) {
        SCOPED_TRACE(name(stage));
        probe->setStage(stage);
        EXPECT_EQ(model->waitingForStop(), stage == Stage::Starting || stage == Stage::Stopping);
        EXPECT_EQ(probe->canSwitchProjects(),
                  stage == Stage::Library || stage == Stage::Setup || stage == Stage::Editing);
    }
    probe->setStage(Stage::Editing);
    struct Blocker
    {
        const char *name;
        std::function<void()> set;
    };
    const Blocker blockers[] = {
        {"exporting",
         [this] {
             probe->setExporting(true);
         }},
        {"importing a background",
         [this] {
             probe->setImportingBackground(true);
         }},
        {"importing music",
         [this] {
             probe->setMusicImport();
         }},
        {"quitting",
         [this] {
             probe->setQuitting();
         }},
    };
    for (const Blocker &blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        makeModel();
        probe->setStage(Stage::Editing);
        ASSERT_TRUE(probe->canSwitchProjects());
        blocker.set();
        EXPECT_FALSE(probe->canSwitchProjects());
    }
}

TEST_F(StudioModelTest, NewRecordingFromTheEditorLeavesACleanSetup)
{
    const RecordingSummary summary = library->add(4);
    openInEditor(summary);
    probe->pushHistory();
    auto player = std::make_shared<FakePreviewPlayer>();
    probe->installPlayer(player);
    model->setNotice(QStringLiteral("old"));
    const Uuid revision = probe->revision();
    const Uuid seek = probe->seekID();

    std::vector<Stage> stagesAtDraftsDue;
    QObject::connect(model.get(), &StudioModel::editorDraftsDue, [&] {
        stagesAtDraftsDue.push_back(model->stage());
        EXPECT_TRUE(model->timeline());
    });
    model->newRecording();

    EXPECT_EQ(stagesAtDraftsDue, std::vector<Stage>{Stage::Editing});
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_FALSE(model->take());
    EXPECT_FALSE(model->timeline());
    EXPECT_FALSE(model->project());
    EXPECT_FALSE(model->player());
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->seeking());
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_EQ(probe->undoCount(), 0U);
    EXPECT_EQ(probe->redoCount(), 0U);
    EXPECT_FALSE(probe->hasMovie());
    EXPECT_FALSE(probe->hasObservers());
    EXPECT_FALSE(probe->scrubbing());
    EXPECT_FALSE(probe->resumeAfterScrub());
    EXPECT_NE(probe->revision(), revision);
    EXPECT_NE(probe->seekID(), seek);
    EXPECT_EQ(player->pauses, 1);
    EXPECT_EQ(player->removed, (std::set<PreviewPlayer::Observer>{11, 12}));
}

TEST_F(StudioModelTest, ResetCancelsARenderInFlightAndKeepsItsHandle)
{
    openInEditor(library->add(4));
    FakeGate renderGate;
    renderGate.hold();
    bool installed = false;
    const SharedTask<void> render = spawnTask([&](std::stop_token stop) -> QCoro::Task<void> {
        co_await renderGate.pass();
        throwIfStopRequested(stop);
        installed = true;
    });
    probe->setRenderTask(render);
    settle();
    const Uuid revision = probe->revision();

    model->showLibrary();
    EXPECT_FALSE(model->rendering());
    EXPECT_NE(probe->revision(), revision);
    EXPECT_EQ(probe->renderTask(), render);
    renderGate.release();
    settle();
    EXPECT_TRUE(render.isDone());
    EXPECT_FALSE(installed);
    EXPECT_FALSE(model->player());
}

TEST_F(StudioModelTest, ResetLeavesWhatItDoesNotOwnAlone)
{
    model->setSourceMode(StudioSourceMode::Display);
    model->setDisplayID(3);
    model->setWindowID(4);
    model->setApplicationPID(5);
    model->setTargetPID(6);
    model->setShowKeys(true);
    model->setCanObserveInput(true);
    model->setCanReadControls(true);
    wait(model->refreshRecordings());
    probe->setExporting(true);
    probe->setImportingBackground(true);
    probe->setSaveFailed();

    probe->reset(Stage::Setup);

    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(model->sourceMode(), StudioSourceMode::Display);
    EXPECT_EQ(model->displayID(), 3U);
    EXPECT_EQ(model->windowID(), 4U);
    EXPECT_EQ(model->applicationPID(), 5);
    EXPECT_EQ(model->targetPID(), 6);
    EXPECT_TRUE(model->showKeys());
    EXPECT_TRUE(model->canObserveInput());
    EXPECT_TRUE(model->canReadControls());
    EXPECT_TRUE(model->recordings());
    EXPECT_TRUE(model->exporting());
    EXPECT_TRUE(model->importingBackground());
    EXPECT_TRUE(probe->saveFailed());
    EXPECT_FALSE(probe->recordingsLoad());
    probe->setExporting(false);
}

TEST_F(StudioModelTest, ResetLeavesAnAgentSessionRunning)
{
    const RecordingSelection display{RecordingPrimary::display(1), 1, {}, {}, {}};
    const RecordingID agent;
    wait(workflow->startSession(agent, display));
    settle();
    ASSERT_TRUE(model->externalSession());
    probe->reset(Stage::Library);
    EXPECT_EQ(workflow->sessionStatus(agent).state, RecordingSessionState::Ready);
    EXPECT_TRUE(model->externalSession());
}

TEST_F(StudioModelTest, SignalsFollowEveryAssignmentEqualValuesIncluded)
{
    int notices = 0;
    int stages = 0;
    QObject::connect(model.get(), &StudioModel::noticeChanged, [&] { ++notices; });
    QObject::connect(model.get(), &StudioModel::stageChanged, [&] { ++stages; });
    model->setNotice(QStringLiteral("a"));
    model->setNotice(QStringLiteral("a"));
    EXPECT_EQ(notices, 2);
    probe->reset(Stage::Library);
    EXPECT_EQ(stages, 1);
    EXPECT_EQ(notices, 3);
}

TEST_F(StudioModelTest, AFailingSaveKeepsTheEditorAndItsHistory)
{
    const RecordingSummary summary = library->add(4);
    openInEditor(summary);
    probe->pushHistory();
    library->saveFailure = std::make_exception_ptr(std::runtime_error("ENOSPC: no room"));

    probe->persist();
    EXPECT_TRUE(probe->saveFailed());
    EXPECT_EQ(model->notice(), kSaveNotice);

    // Leaving retries the save once; failing again, it stays.
    for (void (StudioModel::*leave)() : {&StudioModel::showLibrary, &StudioModel::newRecording}) {
        model->setNotice(std::nullopt);
        (model.get()->*leave)();
        EXPECT_EQ(model->stage(), Stage::Editing);
        EXPECT_TRUE(model->take());
        EXPECT_TRUE(model->timeline());
        EXPECT_TRUE(model->project());
        EXPECT_EQ(probe->undoCount(), 1U);
        EXPECT_EQ(probe->redoCount(), 1U);
        EXPECT_EQ(model->notice(), kSaveNotice);
    }

    // A later success clears the failure, not the notice; then leaving works.
    library->saveFailure = nullptr;
    probe->persist();
    EXPECT_FALSE(probe->saveFailed());
    EXPECT_EQ(model->notice(), kSaveNotice);
    model->showLibrary();
    EXPECT_EQ(model->stage(), Stage::Library);
}

TEST_F(StudioModelTest, SaveNoticeIsLookedUpInTheCurrentLanguage)
{
    useLanguage(QStringLiteral("en"));
    openInEditor(library->add(4));
    library->saveFailure =
        std::make_exception_ptr(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
    probe->persist();
    EXPECT_EQ(model->notice(),
              QStringLiteral("Your edits could not be saved. Check the available disk space."));
}

TEST_F(StudioModelTest, PersistWithoutAnOpenRecordingChangesNothing)
{
    library->saveFailure = std::make_exception_ptr(std::runtime_error("no"));
    probe->persist();
    EXPECT_FALSE(probe->saveFailed());
    EXPECT_FALSE(model->notice());
}

TEST_F(StudioModelTest, AnAgentSessionEndingLetsAPendingQuitProceed)
{
    const RecordingSelection display{RecordingPrimary::display(1), 1, {}, {}, {}};
    int approvals = 0;
    QObject::connect(model.get(), &StudioModel::quitApproved, [&] { ++approvals; });

    struct Case
    {
        const char *name;
        bool exporting;
        int approvals;
    };
    for (const Case &c : {Case{"no export", false, 1}, Case{"while exporting", true, 0}}) {
        SCOPED_TRACE(c.name);
        approvals = 0;
        makeModel();
        QObject::connect(model.get(), &StudioModel::quitApproved, [&] { ++approvals; });
        const RecordingID agent;
        wait(workflow->startSession(agent, display));
        settle();
        probe->setQuitting();
        probe->setExporting(c.exporting);
        probe->finishQuitIfNeeded();
        EXPECT_EQ(approvals, 0);
        const int listLoads = library->listGate.calls();
        wait(workflow->stopSession(agent));
        settle();
        EXPECT_FALSE(model->externalSession());
        EXPECT_EQ(approvals, c.approvals);
        // A pending quit refreshes no list.
        EXPECT_EQ(library->listGate.calls(), listLoads);
        probe->setExporting(false);
    }
}

TEST_F(StudioModelTest, ACallbackAfterTheControllerIsGoneDoesNothing)
{
    const RecordingSelection display{RecordingPrimary::display(1), 1, {}, {}, {}};
    const RecordingID agent;
    wait(workflow->startSession(agent, display));
    settle();
    model.reset();
    probe.reset();
    wait(workflow->stopSession(agent));
    settle();
    EXPECT_EQ(library->listGate.calls(), 0);
}

} // namespace
} // namespace kestio::test
