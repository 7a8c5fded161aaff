#include "StudioRecordingTesting.h"

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

const QString kSaveNotice = QStringLiteral("剪辑进度未能保存到本地。请检查可用磁盘空间。");

template<typename Error>
std::optional<typename Error::Kind> failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.kind();
    }
    return std::nullopt;
}

std::optional<RecordingSessionErrorCase> sessionFailure(QCoro::Task<void> task)
{
    auto shared = std::make_shared<QCoro::Task<void>>(std::move(task));
    return failureOf<RecordingSessionError>([shared] { wait(std::move(*shared)); });
}

class AgentSessionBridgeTest : public RecordingFixture
{};

TEST_F(AgentSessionBridgeTest, TheCatalogPassesThroughWithoutPublishing)
{
    sources->listed = sampleCatalog();
    EXPECT_EQ(wait(model->recordingCatalog()), sampleCatalog());
    EXPECT_FALSE(model->catalog());
}

TEST_F(AgentSessionBridgeTest, SessionsStartReportAndStopThroughTheWorkflow)
{
    const RecordingID id = recordAgentSession();
    EXPECT_EQ(wait(model->sessionStatus(id)).state, RecordingSessionState::Ready);
    const RecordingSessionStatus stopped = wait(model->stopSession(id));
    EXPECT_EQ(stopped.state, RecordingSessionState::Saved);
    settle();
    EXPECT_FALSE(model->externalSession());
    EXPECT_FALSE(model->project());
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_EQ(failureOf<RecordingSessionError>([&] { wait(model->sessionStatus(RecordingID())); }),
              RecordingSessionErrorCase::UnknownSession);
}

TEST_F(AgentSessionBridgeTest, NoSessionStartsWhileQuitting)
{
    probe->setQuitting();
    RecordingSelection selection;
    selection.primary = RecordingPrimary::display(1);
    selection.displayID = 1;
    EXPECT_EQ(failureOf<RecordingSessionError>(
                  [&] { wait(model->startSession(RecordingID(), selection)); }),
              RecordingSessionErrorCase::Busy);
    EXPECT_TRUE(log.empty());
}

TEST_F(AgentSessionBridgeTest, ARecordingIsBusyWhileOpenOrBeingOpened)
{
    const RecordingSummary first = library->add(3);
    const RecordingSummary second = library->add(4);
    EXPECT_FALSE(model->isProjectBusy(first.id));

    library->projectGate.hold();
    auto opening = model->openSessionProject(first.id);
    settle();
    EXPECT_TRUE(model->isProjectBusy(first.id));
    EXPECT_FALSE(model->isProjectBusy(second.id));
    library->projectGate.release();
    wait(std::move(opening));
    EXPECT_TRUE(model->isProjectBusy(first.id));
    EXPECT_FALSE(model->isProjectBusy(second.id));

    // The studio's own open marks its recording the same way.
    model->showLibrary();
    library->projectGate.hold();
    auto studioOpen = model->open(second);
    settle();
    EXPECT_TRUE(model->isProjectBusy(second.id));
    EXPECT_FALSE(model->isProjectBusy(first.id));
    library->projectGate.release();
    wait(std::move(studioOpen));
}

TEST_F(AgentSessionBridgeTest, AnOpenFromTheLibraryEndsInTheEditorWithTheStudioShown)
{
    const RecordingSummary summary = library->add(3);
    wait(model->openSessionProject(summary.id));
    EXPECT_EQ(model->stage(), Stage::Editing);
    ASSERT_TRUE(model->project());
    EXPECT_EQ(model->project()->id, summary.id);
    EXPECT_FALSE(model->openingRecording());
    EXPECT_EQ(draftsDue, 1);
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"unhide", "reopen", "activate"}));
}

TEST_F(AgentSessionBridgeTest, TheOpenRecordingSucceedsAtOnceEvenWhileExporting)
{
    const RecordingSummary summary = library->add(3);
    openInEditor(summary);
    probe->setExporting(true);
    probe->setQuitting();
    const int loads = library->projectCalls;
    scripted->calls.clear();
    wait(model->openSessionProject(summary.id));
    EXPECT_EQ(library->projectCalls, loads);
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"unhide", "reopen", "activate"}));
}

struct BusyCase
{
    const char *name;
    std::function<void(StudioModelProbe &)> arrange;
};

const BusyCase kBusyCases[] = {
    {"Starting",
     [](StudioModelProbe &p) {
         p.setStage(Stage::Starting);
     }},
    {"Recording",
     [](StudioModelProbe &p) {
         p.setStage(Stage::Recording);
     }},
    {"Stopping",
     [](StudioModelProbe &p) {
         p.setStage(Stage::Stopping);
     }},
    {"Exporting",
     [](StudioModelProbe &p) {
         p.setExporting(true);
     }},
    {"ImportingBackground",
     [](StudioModelProbe &p) {
         p.setImportingBackground(true);
     }},
    {"ImportingMusic",
     [](StudioModelProbe &p) {
         p.setMusicImport();
     }},
    {"Quitting",
     [](StudioModelProbe &p) {
         p.setQuitting();
     }},
};

class OpenWhileBusyTest : public RecordingFixture, public ::testing::WithParamInterface<BusyCase>
{};

TEST_P(OpenWhileBusyTest, IsRefusedAndLoadsNothing)
{
    const RecordingSummary open = library->add(3);
    const RecordingSummary other = library->add(4);
    openInEditor(open);
    GetParam().arrange(*probe);
    const Stage stage = model->stage();
    const int loads = library->projectCalls;

    EXPECT_EQ(sessionFailure(model->openSessionProject(other.id)),
              RecordingSessionErrorCase::ProjectBusy);
    EXPECT_EQ(library->projectCalls, loads);
    EXPECT_EQ(model->stage(), stage);
    EXPECT_EQ(model->project()->id, open.id);
    EXPECT_FALSE(model->openingRecording());
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         OpenWhileBusyTest,
                         ::testing::ValuesIn(kBusyCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(AgentSessionBridgeTest, ASecondOpenDuringTheLoadIsRefusedAndTheFirstCompletes)
{
    const RecordingSummary first = library->add(3);
    const RecordingSummary second = library->add(4);
    library->projectGate.hold();
    auto opening = model->openSessionProject(first.id);
    settle();
    EXPECT_EQ(sessionFailure(model->openSessionProject(second.id)),
              RecordingSessionErrorCase::ProjectBusy);
    // The studio's own open waits its turn as well.
    wait(model->open(second));
    EXPECT_EQ(model->openingRecording(), first.id);
    library->projectGate.release();
    wait(std::move(opening));
    EXPECT_EQ(model->project()->id, first.id);
    EXPECT_EQ(model->stage(), Stage::Editing);
}

struct InterruptedLoadCase
{
    const char *name;
    std::function<void(StudioModel &, const RecordingSummary &other)> interrupt;
    Stage stageAfter;
};

const InterruptedLoadCase kInterruptedLoads[] = {
    {"DeleteDuringTheLoad",
     [](StudioModel &m, const RecordingSummary &other) { wait(m.deleteRecording(other)); },
     Stage::Library},
    {"NewRecordingDuringTheLoad",
     [](StudioModel &m, const RecordingSummary &) { m.newRecording(); },
     Stage::Setup},
};

class InterruptedLoadTest : public RecordingFixture,
                            public ::testing::WithParamInterface<InterruptedLoadCase>
{};

TEST_P(InterruptedLoadTest, FailsAsBusyAndOpensNothing)
{
    const RecordingSummary wanted = library->add(3);
    const RecordingSummary other = library->add(4);
    library->projectGate.hold();
    auto opening = model->openSessionProject(wanted.id);
    settle();
    GetParam().interrupt(*model, other);
    library->projectGate.release();
    EXPECT_EQ(sessionFailure(std::move(opening)), RecordingSessionErrorCase::ProjectBusy);
    EXPECT_EQ(model->stage(), GetParam().stageAfter);
    EXPECT_FALSE(model->project());
    EXPECT_FALSE(model->openingRecording());
    EXPECT_TRUE(scripted->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         InterruptedLoadTest,
                         ::testing::ValuesIn(kInterruptedLoads),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(AgentSessionBridgeTest, ANewerOpenOwnsTheOpeningRecording)
{
    const RecordingSummary wanted = library->add(3);
    const RecordingSummary other = library->add(4);
    library->projectGate.hold();
    auto agentOpen = model->openSessionProject(wanted.id);
    settle();
    // A delete renews the token and clears the mark; a studio open then owns it.
    wait(model->deleteRecording(library->add(1)));
    auto studioOpen = model->open(other);
    settle();
    ASSERT_EQ(model->openingRecording(), other.id);
    library->projectGate.release();
    EXPECT_EQ(sessionFailure(std::move(agentOpen)), RecordingSessionErrorCase::ProjectBusy);
    wait(std::move(studioOpen));
    EXPECT_EQ(model->project()->id, other.id);
}

TEST_F(AgentSessionBridgeTest, ALoadFailurePassesOnAndClearsTheMark)
{
    EXPECT_EQ(
        failureOf<RecordingLibraryError>([&] { wait(model->openSessionProject(RecordingID())); }),
        RecordingLibraryErrorCase::Unavailable);
    EXPECT_FALSE(model->openingRecording());
    EXPECT_EQ(model->stage(), Stage::Library);
}

TEST_F(AgentSessionBridgeTest, AnOpenThatCannotSaveTheOpenEditsKeepsTheEditor)
{
    const RecordingSummary open = library->add(3);
    const RecordingSummary other = library->add(4);
    openInEditor(open);
    probe->setSaveFailed();
    library->saveFailure =
        std::make_exception_ptr(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));

    EXPECT_EQ(failureOf<RecordingLibraryError>([&] { wait(model->openSessionProject(other.id)); }),
              RecordingLibraryErrorCase::CannotSave);
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_EQ(model->project()->id, open.id);
    EXPECT_FALSE(model->openingRecording());
    EXPECT_EQ(model->notice(), kSaveNotice);
    EXPECT_EQ(draftsDue, 1);
}

TEST_F(AgentSessionBridgeTest, ASaveThatRecoversDuringTheLoadLetsTheSwitchGoOn)
{
    const RecordingSummary open = library->add(3);
    const RecordingSummary other = library->add(4);
    openInEditor(open);
    probe->setSaveFailed();
    library->saveFailure =
        std::make_exception_ptr(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
    // The storage recovers while the agent's load runs; the retried save succeeds.
    library->projectGate.hold();
    auto opening = model->openSessionProject(other.id);
    settle();
    library->saveFailure = nullptr;
    library->projectGate.release();
    wait(std::move(opening));
    EXPECT_EQ(model->project()->id, other.id);
    EXPECT_FALSE(probe->saveFailed());
}

} // namespace
} // namespace kestio::test
