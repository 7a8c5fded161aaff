#include "StudioRecordingTesting.h"

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioPresentation/QuitCoordinator.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

const QString kUnsaved = QStringLiteral("剪辑尚未保存，仍要退出吗？");
const QString kExport = QStringLiteral("取消导出并退出？");
const QString kRecording = QStringLiteral("结束录制并退出？");

const char *name(QuitReply reply)
{
    switch (reply) {
    case QuitReply::Cancel:
        return "cancel";
    case QuitReply::Now:
        return "now";
    case QuitReply::Later:
        return "later";
    }
    return "?";
}

enum class Situation {
    LibraryIdle,
    SetupIdle,
    EditingSaveFailing,
    EditingDraftSaves,
    Exporting,
    StudioStarting,
    StudioRecording,
    StudioStopping,
    AgentStarting,
    AgentReady,
};

// What runs when a quit is asked, set up through the controller's own operations where
// it has them; tasks left running are finished by TearDown.
class QuitFixture : public RecordingFixture
{
protected:
    void TearDown() override
    {
        sources->recorderGate.release();
        workspace->commitGate.release();
        exportGate.release();
        for (auto &task : pending) {
            wait(std::move(task));
        }
        settle();
        RecordingFixture::TearDown();
    }

    void arrange(Situation situation)
    {
        switch (situation) {
        case Situation::LibraryIdle:
            break;
        case Situation::SetupIdle:
            model->newRecording();
            break;
        case Situation::EditingSaveFailing:
            openInEditor(library->add(3));
            probe->setSaveFailed();
            library->saveFailure = std::make_exception_ptr(
                RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
            break;
        case Situation::EditingDraftSaves:
            arrange(Situation::EditingSaveFailing);
            // A view commits its typed text when asked, and that save succeeds.
            onDraftsDue = [this] {
                library->saveFailure = nullptr;
                probe->persist();
            };
            break;
        case Situation::Exporting:
            openInEditor(library->add(3));
            exportGate.hold();
            probe->setExporting(true);
            probe->setExportTask(spawnTask([this](std::stop_token stop) -> QCoro::Task<void> {
                co_await exportGate.pass();
                exportStopped = stop.stop_requested();
            }));
            settle();
            break;
        case Situation::StudioStarting:
            chooseWindow();
            sources->recorderGate.hold();
            pending.push_back(model->start());
            settle();
            ASSERT_EQ(model->stage(), Stage::Starting);
            break;
        case Situation::StudioRecording:
            recordWindow();
            break;
        case Situation::StudioStopping:
            recordWindow();
            workspace->commitGate.hold();
            pending.push_back(model->stop());
            settle();
            ASSERT_EQ(model->stage(), Stage::Stopping);
            break;
        case Situation::AgentStarting: {
            sources->recorderGate.hold();
            RecordingSelection selection;
            selection.primary = RecordingPrimary::display(1);
            selection.displayID = 1;
            pending.push_back([](StudioModel *m, RecordingSelection s) -> QCoro::Task<void> {
                try {
                    co_await m->startSession(RecordingID(), s);
                } catch (...) {
                }
            }(model.get(), selection));
            settle();
            ASSERT_TRUE(model->externalSession());
            ASSERT_EQ(model->externalSession()->state, RecordingSessionState::Starting);
            break;
        }
        case Situation::AgentReady:
            recordAgentSession();
            break;
        }
        scripted->calls.clear();
    }

    std::vector<QString> alertMessages() const
    {
        std::vector<QString> messages;
        for (const StudioAlert &alert : scripted->alerts) {
            messages.push_back(alert.message);
        }
        return messages;
    }

    std::vector<QCoro::Task<void>> pending;
    FakeGate exportGate;
    std::optional<bool> exportStopped;
};

struct QuitCase
{
    const char *name;
    Situation situation;
    QuitOrigin origin;
    int answer;
    QuitReply reply;
    std::vector<QString> alerts;
    Stage stageAfter;
    bool quitting;
    // Reopens of the window, counted after the current event.
    int reopens;
};

const QuitCase kQuitCases[] = {
    {"LibraryIdle",
     Situation::LibraryIdle,
     QuitOrigin::Menu,
     0,
     QuitReply::Now,
     {},
     Stage::Setup,
     true,
     0},
    {"SetupIdle",
     Situation::SetupIdle,
     QuitOrigin::Tray,
     0,
     QuitReply::Now,
     {},
     Stage::Setup,
     true,
     0},
    {"UnsavedEditsKeepUsing",
     Situation::EditingSaveFailing,
     QuitOrigin::Menu,
     0,
     QuitReply::Cancel,
     {kUnsaved},
     Stage::Editing,
     false,
     0},
    {"UnsavedEditsQuitWithoutSaving",
     Situation::EditingSaveFailing,
     QuitOrigin::Menu,
     1,
     QuitReply::Now,
     {kUnsaved},
     Stage::Setup,
     true,
     0},
    {"UnsavedEditsFromASignal",
     Situation::EditingSaveFailing,
     QuitOrigin::Signal,
     0,
     QuitReply::Now,
     {},
     Stage::Setup,
     true,
     0},
    {"TypedTextSavedOnTheWay",
     Situation::EditingDraftSaves,
     QuitOrigin::Menu,
     0,
     QuitReply::Now,
     {},
     Stage::Setup,
     true,
     0},
    {"ExportKeepUsing",
     Situation::Exporting,
     QuitOrigin::Menu,
     0,
     QuitReply::Cancel,
     {kExport},
     Stage::Editing,
     false,
     1},
    {"ExportQuit",
     Situation::Exporting,
     QuitOrigin::Menu,
     1,
     QuitReply::Later,
     {kExport},
     Stage::Editing,
     true,
     0},
    {"RecordingKeepUsing",
     Situation::StudioRecording,
     QuitOrigin::Menu,
     0,
     QuitReply::Cancel,
     {kRecording},
     Stage::Recording,
     false,
     1},
    {"RecordingQuit",
     Situation::StudioRecording,
     QuitOrigin::Menu,
     1,
     QuitReply::Later,
     {kRecording},
     Stage::Setup,
     true,
     0},
    {"RecordingFromASignal",
     Situation::StudioRecording,
     QuitOrigin::Signal,
     0,
     QuitReply::Later,
     {},
     Stage::Setup,
     true,
     0},
    {"Starting",
     Situation::StudioStarting,
     QuitOrigin::Menu,
     0,
     QuitReply::Later,
     {},
     Stage::Starting,
     true,
     0},
    {"Stopping",
     Situation::StudioStopping,
     QuitOrigin::Menu,
     0,
     QuitReply::Later,
     {},
     Stage::Stopping,
     true,
     0},
    {"AgentStarting",
     Situation::AgentStarting,
     QuitOrigin::Menu,
     0,
     QuitReply::Later,
     {},
     Stage::Library,
     true,
     0},
    {"AgentRecordingKeepUsing",
     Situation::AgentReady,
     QuitOrigin::Menu,
     0,
     QuitReply::Cancel,
     {kRecording},
     Stage::Library,
     false,
     1},
    {"AgentRecordingQuit",
     Situation::AgentReady,
     QuitOrigin::Menu,
     1,
     QuitReply::Later,
     {kRecording},
     Stage::Library,
     true,
     0},
};

class QuitMatrixTest : public QuitFixture, public ::testing::WithParamInterface<QuitCase>
{};

TEST_P(QuitMatrixTest, AnswersAndAsksAsTheSituationNeeds)
{
    const QuitCase &c = GetParam();
    arrange(c.situation);
    scripted->alertAnswer = c.answer;

    const QuitReply reply = model->prepareToQuit(c.origin);
    EXPECT_EQ(reply, c.reply) << name(reply);
    EXPECT_EQ(alertMessages(), c.alerts);
    EXPECT_EQ(probe->quitting(), c.quitting);
    // The reopen waits for the current event to end.
    EXPECT_EQ(reopens, 0);
    settle();
    EXPECT_EQ(reopens, c.reopens);
    EXPECT_EQ(model->stage(), c.stageAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         QuitMatrixTest,
                         ::testing::ValuesIn(kQuitCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(QuitFixture, TheAlertsCarryTheirTextsAndButtonsInOrder)
{
    useLanguage(QStringLiteral("en"));
    arrange(Situation::EditingSaveFailing);
    probe->setExporting(true);
    scripted->alertAnswer = 1;
    model->prepareToQuit(QuitOrigin::Menu);
    ASSERT_EQ(scripted->alerts.size(), 2U);
    EXPECT_EQ(scripted->alerts[0].message,
              QStringLiteral("Your edits have not been saved. Quit anyway?"));
    EXPECT_TRUE(scripted->alerts[0].informativeText.isEmpty());
    EXPECT_EQ(
        scripted->alerts[0].buttons,
        (QStringList{QStringLiteral("Keep Using Kestio"), QStringLiteral("Quit Without Saving")}));
    EXPECT_EQ(scripted->alerts[1].message, QStringLiteral("Cancel the export and quit?"));
    EXPECT_EQ(scripted->alerts[1].buttons,
              (QStringList{QStringLiteral("Keep Using Kestio"), QStringLiteral("Quit")}));
    probe->setExporting(false);
}

TEST_F(QuitFixture, TheRecordingAlertTellsThatTheFootageIsKept)
{
    arrange(Situation::StudioRecording);
    model->prepareToQuit(QuitOrigin::Menu);
    ASSERT_EQ(scripted->alerts.size(), 1U);
    EXPECT_EQ(scripted->alerts[0].informativeText, QStringLiteral("已录的画面会保存到本地。"));
    EXPECT_EQ(scripted->alerts[0].buttons,
              (QStringList{QStringLiteral("继续使用 Kestio"), QStringLiteral("退出")}));
}

TEST_F(QuitFixture, AQuitDuringARecordingSavesItWithoutOpeningIt)
{
    arrange(Situation::StudioRecording);
    scripted->alertAnswer = 1;
    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    EXPECT_EQ(approvals, 0);
    settle();
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_FALSE(model->project());
    ASSERT_EQ(workspace->entries.size(), 1U);
    EXPECT_EQ(workspace->entries.begin()->second.state, FakeRecordingWorkspace::State::Committed);
    EXPECT_TRUE(std::find(scripted->calls.begin(), scripted->calls.end(), "unhide")
                == scripted->calls.end());
    EXPECT_EQ(approvals, 1);
}

TEST_F(QuitFixture, ARepeatedRequestWhileQuittingAsksOnlyAboutUnsavedEdits)
{
    arrange(Situation::Exporting);
    scripted->alertAnswer = 1;
    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    probe->setSaveFailed();
    library->saveFailure =
        std::make_exception_ptr(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
    scripted->alerts.clear();
    EXPECT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    EXPECT_EQ(alertMessages(), std::vector<QString>{kUnsaved});
    scripted->alertAnswer = 0;
    EXPECT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Cancel);
    EXPECT_TRUE(probe->quitting());
    probe->setExporting(false);
}

TEST_F(QuitFixture, AnAgentStartAfterTheQuitIsBusy)
{
    arrange(Situation::StudioStopping);
    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    const std::size_t calls = log.size();
    RecordingSelection selection;
    selection.primary = RecordingPrimary::display(1);
    selection.displayID = 1;
    try {
        wait(model->startSession(RecordingID(), selection));
        ADD_FAILURE() << "an agent session started after the quit";
    } catch (const RecordingSessionError &error) {
        EXPECT_EQ(error.kind(), RecordingSessionErrorCase::Busy);
    }
    EXPECT_EQ(log.size(), calls);
}

TEST_F(QuitFixture, AStartCompletingAfterTheQuitStopsAndSavesAtOnce)
{
    arrange(Situation::StudioStarting);
    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    sources->recorderGate.release();
    wait(std::move(pending.back()));
    pending.pop_back();
    settle();
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(scripted->hides, 0);
    ASSERT_EQ(workspace->entries.size(), 1U);
    EXPECT_EQ(workspace->entries.begin()->second.state, FakeRecordingWorkspace::State::Committed);
    EXPECT_EQ(approvals, 1);
}

TEST_F(QuitFixture, AStartFailingAfterTheQuitFinishesIt)
{
    arrange(Situation::StudioStarting);
    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    sources->recorderGate.failWith(CaptureFailure(CaptureFailureCase::Empty));
    sources->recorderGate.release();
    wait(std::move(pending.back()));
    pending.pop_back();
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(approvals, 1);
}

TEST_F(QuitFixture, AnAgentSessionIsStoppedAndSavedBeforeTheQuitIsApproved)
{
    const RecordingID id = recordAgentSession();
    scripted->alertAnswer = 1;
    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Menu), QuitReply::Later);
    EXPECT_EQ(approvals, 0);
    settle();
    EXPECT_FALSE(model->externalSession());
    EXPECT_EQ(workspace->entries.at(id).state, FakeRecordingWorkspace::State::Committed);
    EXPECT_EQ(approvals, 1);
}

// An agent asks to open another recording while the unsaved-edits question is open.
class OpenDuringTheAlertTest : public QuitFixture, public ::testing::WithParamInterface<int>
{};

TEST_P(OpenDuringTheAlertTest, IsRefusedAndTheAnswerStillDecides)
{
    arrange(Situation::EditingSaveFailing);
    const RecordingID open = model->project()->id;
    const RecordingSummary other = library->add(4);
    std::optional<RecordingLibraryErrorCase> served;
    scripted->duringAlert = [&] {
        try {
            wait(model->openSessionProject(other.id));
        } catch (const RecordingLibraryError &error) {
            served = error.kind();
        }
    };
    scripted->alertAnswer = GetParam();

    const QuitReply reply = model->prepareToQuit(QuitOrigin::Menu);
    EXPECT_EQ(served, RecordingLibraryErrorCase::CannotSave);
    if (GetParam() == 0) {
        EXPECT_EQ(reply, QuitReply::Cancel);
        EXPECT_EQ(model->stage(), Stage::Editing);
        EXPECT_EQ(model->project()->id, open);
    } else {
        EXPECT_EQ(reply, QuitReply::Now);
        EXPECT_EQ(model->stage(), Stage::Setup);
    }
    EXPECT_FALSE(model->openingRecording());
}

INSTANTIATE_TEST_SUITE_P(Answers,
                         OpenDuringTheAlertTest,
                         ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &answer) {
                             return std::string(answer.param == 0 ? "FirstAnswer" : "SecondAnswer");
                         });

// The coordinator over the controller, with its exit recorded instead of performed.
class QuitCoordinatorTest : public QuitFixture
{
protected:
    void SetUp() override
    {
        QuitFixture::SetUp();
        coordinator =
            std::make_unique<QuitCoordinator>(*model, [this](int code) { exits.push_back(code); });
    }
    void TearDown() override
    {
        coordinator.reset();
        QuitFixture::TearDown();
    }

    std::unique_ptr<QuitCoordinator> coordinator;
    std::vector<int> exits;
};

TEST_F(QuitCoordinatorTest, NowExitsAfterTheCurrentEvent)
{
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Now);
    EXPECT_TRUE(exits.empty());
    settle();
    EXPECT_EQ(exits, std::vector<int>{0});
    // Asked again while on the way out: nothing more happens.
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Signal), QuitReply::Now);
    settle();
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(QuitCoordinatorTest, CancelKeepsRunning)
{
    arrange(Situation::StudioRecording);
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Cancel);
    settle();
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(coordinator->waiting());
    EXPECT_EQ(model->stage(), Stage::Recording);
}

TEST_F(QuitCoordinatorTest, ASignalDuringARecordingSavesItThenExits)
{
    arrange(Situation::StudioRecording);
    workspace->commitGate.hold();
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Signal), QuitReply::Later);
    EXPECT_TRUE(scripted->alerts.empty());
    settle();
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(coordinator->waiting());
    workspace->commitGate.release();
    settle();
    ASSERT_EQ(workspace->entries.size(), 1U);
    EXPECT_EQ(workspace->entries.begin()->second.state, FakeRecordingWorkspace::State::Committed);
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(QuitCoordinatorTest, AnExportIsCancelledAndTheExitWaitsForItsEnd)
{
    arrange(Situation::Exporting);
    scripted->alertAnswer = 1;
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Later);
    settle();
    EXPECT_TRUE(exits.empty());
    exportGate.release();
    settle();
    EXPECT_EQ(exportStopped, true);
    EXPECT_TRUE(exits.empty());
    // The export's own ending: it resets and lets the quit go on.
    probe->setExporting(false);
    probe->reset(Stage::Setup);
    probe->finishQuitIfNeeded();
    settle();
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(QuitCoordinatorTest, ASecondRequestDuringAnOpenAlertEndsTheQuit)
{
    arrange(Situation::StudioRecording);
    // A termination signal arrives while the user looks at the recording question.
    scripted->duringAlert = [this] {
        scripted->duringAlert = nullptr;
        EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Signal), QuitReply::Later);
    };
    scripted->alertAnswer = 0;
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Cancel);
    EXPECT_EQ(reopens, 0);
    settle();
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(QuitCoordinatorTest, AnApprovalWithoutADeferredQuitDoesNotExit)
{
    probe->setQuitting();
    probe->finishQuitIfNeeded();
    settle();
    EXPECT_TRUE(exits.empty());
}

} // namespace
} // namespace kestio::test
