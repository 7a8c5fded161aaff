#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioApplication/RecordingWorkflowError.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeRecording.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio {
namespace {

using test::CallLog;
using test::FakeRecordingSources;
using test::FakeRecordingWorkspace;
using test::FakeSelectedRecording;
using test::settle;

struct Nothing
{};

// A workflow operation running in the background, and what it ended with.
template<typename T>
struct Call
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<void> follow(QCoro::Task<T> task, std::shared_ptr<Call<T>> call)
{
    try {
        call->value.emplace(co_await task);
    } catch (...) {
        call->error = std::current_exception();
    }
    call->done = true;
}

QCoro::Task<void> follow(QCoro::Task<void> task, std::shared_ptr<Call<Nothing>> call)
{
    try {
        co_await task;
        call->value.emplace();
    } catch (...) {
        call->error = std::current_exception();
    }
    call->done = true;
}

template<typename T>
auto launch(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, Nothing, T>;
    auto call = std::make_shared<Call<Value>>();
    follow(std::move(task), call);
    return call;
}

// The description of a failure, or "cancelled", or "" for none.
std::string failureText(const std::exception_ptr &error)
{
    if (!error) {
        return "";
    }
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return "cancelled";
    } catch (const Failure &failure) {
        return failure.description();
    }
}

std::string sessionText(RecordingSessionErrorCase kind)
{
    return RecordingSessionError(kind).description();
}

const std::string kUnavailable =
    RecordingWorkflowError(RecordingWorkflowErrorCase::Unavailable).description();

std::string describe(const std::optional<RecordingSessionStatus> &status)
{
    if (!status) {
        return "none";
    }
    std::string text(kestio::text(status->state));
    if (status->sourceSeconds) {
        text += " " + std::to_string(static_cast<int>(*status->sourceSeconds)) + "s";
    }
    if (status->duration) {
        text += " duration " + std::to_string(static_cast<int>(*status->duration));
    }
    if (status->wasInterrupted) {
        text += " interrupted";
    }
    if (status->cause) {
        text += " (" + *status->cause + ")";
    }
    return text;
}

class RecordingWorkflowTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        workflow->setOnExternalSessionChanged(
            [this](const std::optional<RecordingSessionStatus> &status) {
                reports.push_back(describe(status));
                log.push_back("report " + describe(status));
            });
        workflow->setOnStopRequested([this] {
            ++stopRequests;
            log.push_back("stop requested");
        });
    }

    // The one recorder made so far.
    FakeSelectedRecording &recorder()
    {
        EXPECT_EQ(sources->recorders().size(), 1u);
        return *sources->recorders().back();
    }

    // A recorder prepared for the next start, whose gates the test holds.
    std::shared_ptr<FakeSelectedRecording> prepareRecorder()
    {
        auto next = std::make_shared<FakeSelectedRecording>(&log);
        sources->nextRecorder = next;
        return next;
    }

    std::string startAgent(const RecordingID &id, const RecordingSelection &selection)
    {
        auto call = launch(workflow->startSession(id, selection));
        settle();
        EXPECT_TRUE(call->done);
        return call->error ? failureText(call->error) : describe(call->value);
    }

    std::string stopAgent(const RecordingID &id)
    {
        auto call = launch(workflow->stopSession(id));
        settle();
        EXPECT_TRUE(call->done);
        return call->error ? failureText(call->error) : describe(call->value);
    }

    std::string statusOf(const RecordingID &id)
    {
        try {
            return describe(workflow->sessionStatus(id));
        } catch (const Failure &failure) {
            return failure.description();
        }
    }

    CallLog log;
    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>(&log);
    std::shared_ptr<FakeRecordingWorkspace> workspace =
        std::make_shared<FakeRecordingWorkspace>(&log);
    std::shared_ptr<RecordingWorkflow> workflow = RecordingWorkflow::create(sources, workspace);
    std::vector<std::string> reports;
    int stopRequests = 0;

    const RecordingSelection windowA{RecordingPrimary::window(42),
                                     1,
                                     std::nullopt,
                                     7,
                                     std::nullopt};
    const RecordingSelection windowB{RecordingPrimary::window(43),
                                     1,
                                     std::nullopt,
                                     7,
                                     std::nullopt};
    const RecordingSelection display{RecordingPrimary::display(1), 1, {}, {}, {}};
    const RecordingID agentID;
};

TEST_F(RecordingWorkflowTest, StudioRecordingRunsToACommittedProject)
{
    auto started = launch(workflow->start(display, true));
    settle();
    ASSERT_TRUE(started->done);
    ASSERT_EQ(failureText(started->error), "");
    EXPECT_FALSE(workflow->stopRequested());
    ASSERT_EQ(sources->asked.size(), 1u);
    EXPECT_EQ(sources->asked[0].selection, display);
    EXPECT_TRUE(sources->asked[0].showKeys);
    const auto &[id, entry] = *workspace->entries.begin();
    EXPECT_FALSE(entry.selection); // a studio folder is not an agent session's
    EXPECT_EQ(recorder().startedTo,
              std::filesystem::path("/library") / id.folderName() / "movie.mp4");

    auto stopped = launch(workflow->stop());
    settle();
    ASSERT_TRUE(stopped->done);
    ASSERT_EQ(failureText(stopped->error), "");
    EXPECT_EQ(stopped->value->summary().id, id);
    EXPECT_EQ(stopped->value->take().duration, 3);
    ASSERT_EQ(workspace->committedEdits.size(), 1u);
    EXPECT_EQ(workspace->committedEdits[0], EditDecisions::initial(true));
    EXPECT_EQ(log, (CallLog{"begin", "recorder", "start", "stop", "commit"}));
    EXPECT_TRUE(reports.empty());

    auto again = launch(workflow->stop());
    settle();
    EXPECT_EQ(failureText(again->error), kUnavailable);
}

// A take whose writing stopped by itself (the disk filled) tells its agent why, from the
// stop on, in every later status of this process.
TEST_F(RecordingWorkflowTest, AnInterruptedAgentTakeCarriesItsCause)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    recorder().cause = "No space left on device";
    recorder().endByItself();
    settle();
    EXPECT_EQ(stopAgent(agentID), "interrupted duration 3 interrupted (No space left on device)");
    EXPECT_EQ(statusOf(agentID), "interrupted duration 3 interrupted (No space left on device)");
}

TEST_F(RecordingWorkflowTest, StudioAndAgentRefuseEachOther)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    auto studio = launch(workflow->start(display, false));
    settle();
    EXPECT_EQ(failureText(studio->error), kUnavailable);
    auto stop = launch(workflow->stop());
    settle();
    EXPECT_EQ(failureText(stop->error), kUnavailable);
    workflow->reset(); // an agent session is not the studio's to reset
    EXPECT_EQ(statusOf(agentID), "ready");
    EXPECT_EQ(stopAgent(agentID), "saved duration 3");

    auto studioAgain = launch(workflow->start(display, false));
    settle();
    ASSERT_EQ(failureText(studioAgain->error), "");
    // Known identifiers are answered before the busy check.
    EXPECT_EQ(startAgent(agentID, windowA), "saved duration 3");
    EXPECT_EQ(startAgent(RecordingID(), windowA), sessionText(RecordingSessionErrorCase::Busy));
}

TEST_F(RecordingWorkflowTest, AgentSessionReportsStartingBeforeTheFolderOpens)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    EXPECT_EQ(stopAgent(agentID), "saved duration 3");
    const CallLog expected{"savedSession",
                           "report starting",
                           "begin",
                           "recorder",
                           "start",
                           "report ready",
                           "report stopping",
                           "stop",
                           "commit",
                           "report none",
                           "savedSession"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(workspace->committedEdits.at(0), EditDecisions::initial(false));
    EXPECT_FALSE(sources->asked.at(0).showKeys);
    EXPECT_EQ(workspace->entries.at(agentID).selection, windowA);
}

TEST_F(RecordingWorkflowTest, ReadyStatusCarriesSourceSecondsOnceCaptured)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    recorder().seconds = 12.0;
    EXPECT_EQ(statusOf(agentID), "ready 12s");
}

TEST_F(RecordingWorkflowTest, RepeatedStartWhileStartingSharesTheStart)
{
    const auto next = prepareRecorder();
    next->startGate.hold();
    auto first = launch(workflow->startSession(agentID, windowA));
    settle();
    auto second = launch(workflow->startSession(agentID, windowA));
    settle();
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);
    EXPECT_EQ(startAgent(agentID, windowB), sessionText(RecordingSessionErrorCase::Conflict));
    EXPECT_EQ(statusOf(agentID), "starting");
    next->startGate.release();
    settle();
    EXPECT_EQ(describe(first->value), "ready");
    EXPECT_EQ(describe(second->value), "ready");
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin"), 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "ready"}));
}

TEST_F(RecordingWorkflowTest, FailedStartIsRememberedWithItsSelection)
{
    sources->recorderGate.failWith(CaptureFailure(CaptureFailureCase::SourceUnavailable));
    const std::string vanished =
        CaptureFailure(CaptureFailureCase::SourceUnavailable).description();
    EXPECT_EQ(startAgent(agentID, windowA), vanished);
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "none"}));
    EXPECT_EQ(workspace->discarded, (std::vector<RecordingID>{agentID}));
    EXPECT_FALSE(workspace->entries.contains(agentID));

    EXPECT_EQ(statusOf(agentID), "failed");
    EXPECT_EQ(stopAgent(agentID), sessionText(RecordingSessionErrorCase::Unfinished));
    EXPECT_EQ(startAgent(agentID, windowA), sessionText(RecordingSessionErrorCase::Unfinished));
    EXPECT_EQ(startAgent(agentID, windowB), sessionText(RecordingSessionErrorCase::Conflict));
    // The next start can follow at once.
    sources->recorderGate.succeedAgain();
    EXPECT_EQ(startAgent(RecordingID(), windowA), "ready");
}

TEST_F(RecordingWorkflowTest, FailuresOfEachStartStepReachTheCallerUnchanged)
{
    struct Case
    {
        const char *name;
        std::function<void(RecordingWorkflowTest &)> arrange;
        std::string expected;
        bool discarded;
    };
    const std::vector<Case> cases{
        {"begin",
         [](RecordingWorkflowTest &t) {
             t.workspace->beginFailure = std::make_exception_ptr(
                 RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
         },
         RecordingLibraryError(RecordingLibraryErrorCase::CannotSave).description(),
         false},
        {"recorder start",
         [](RecordingWorkflowTest &t) {
             t.prepareRecorder()->startGate.failWith(
                 CaptureFailure(CaptureFailureCase::Permission));
         },
         CaptureFailure(CaptureFailureCase::Permission).description(),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWorkflowTest &t = *this;
        t.workspace->beginFailure = nullptr;
        t.workspace->discarded.clear();
        c.arrange(t);
        auto call = launch(workflow->start(display, false));
        settle();
        EXPECT_EQ(failureText(call->error), c.expected);
        EXPECT_EQ(workspace->discarded.size(), c.discarded ? 1u : 0u);
        const RecordingID id;
        t.workspace->beginFailure = nullptr;
        EXPECT_EQ(startAgent(id, windowA), "ready"); // nothing is left current
        EXPECT_EQ(stopAgent(id), "saved duration 3");
    }
}

TEST_F(RecordingWorkflowTest, SavedSessionsAnswerWithoutStarting)
{
    const RecordingID interrupted;
    workspace->addSaved(agentID, windowA, 9, false);
    workspace->addSaved(interrupted, windowA, 4, true);
    EXPECT_EQ(startAgent(agentID, windowA), "saved duration 9");
    EXPECT_EQ(startAgent(interrupted, windowA), "interrupted duration 4 interrupted");
    EXPECT_EQ(startAgent(agentID, windowB), sessionText(RecordingSessionErrorCase::Conflict));
    EXPECT_EQ(stopAgent(agentID), "saved duration 9");
    EXPECT_EQ(statusOf(interrupted), "interrupted duration 4 interrupted");
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin"), 0);
    EXPECT_TRUE(reports.empty());

    // A studio recording's identifier is no agent session's.
    const RecordingID studio;
    workspace->addSaved(studio, std::nullopt, 2, false);
    EXPECT_EQ(startAgent(studio, windowA), sessionText(RecordingSessionErrorCase::Conflict));
    // Failures of the library pass through and change nothing.
    workspace->savedSessionFailure = std::make_exception_ptr(
        RecordingLibraryError(RecordingLibraryErrorCase::UnsupportedVersion));
    const std::string newer =
        RecordingLibraryError(RecordingLibraryErrorCase::UnsupportedVersion).description();
    EXPECT_EQ(startAgent(RecordingID(), windowA), newer);
    EXPECT_EQ(statusOf(RecordingID()), newer);
    EXPECT_TRUE(reports.empty());
}

TEST_F(RecordingWorkflowTest, UnknownAndStudioIdentifiersAreUnknownSessions)
{
    const std::string unknown = sessionText(RecordingSessionErrorCase::UnknownSession);
    EXPECT_EQ(statusOf(agentID), unknown);
    EXPECT_EQ(stopAgent(agentID), unknown);

    auto studio = launch(workflow->start(display, false));
    settle();
    const RecordingID studioID = workspace->entries.begin()->first;
    EXPECT_EQ(statusOf(studioID), unknown);
    EXPECT_EQ(stopAgent(studioID), unknown);
    EXPECT_EQ(startAgent(studioID, windowA), sessionText(RecordingSessionErrorCase::Conflict));
}

TEST_F(RecordingWorkflowTest, StopDuringAPendingStartWaitsAndThenStops)
{
    const auto next = prepareRecorder();
    next->startGate.hold();
    auto start = launch(workflow->startSession(agentID, windowA));
    settle();
    auto stop = launch(workflow->stopSession(agentID));
    settle();
    EXPECT_FALSE(stop->done);
    next->startGate.release();
    settle();
    EXPECT_EQ(describe(stop->value), "saved duration 3");
    EXPECT_EQ(describe(start->value), "ready");
}

TEST_F(RecordingWorkflowTest, StopDuringAPendingStartThatFailsGetsItsFailure)
{
    const auto next = prepareRecorder();
    next->startGate.hold();
    next->startGate.failWith(CaptureFailure(CaptureFailureCase::Empty));
    auto start = launch(workflow->startSession(agentID, windowA));
    settle();
    auto stop = launch(workflow->stopSession(agentID));
    settle();
    next->startGate.release();
    settle();
    const std::string empty = CaptureFailure(CaptureFailureCase::Empty).description();
    EXPECT_EQ(failureText(start->error), empty);
    EXPECT_EQ(failureText(stop->error), empty);
}

TEST_F(RecordingWorkflowTest, ConcurrentStopsShareOneOutcome)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    recorder().stopGate.hold();
    auto first = launch(workflow->stopSession(agentID));
    auto second = launch(workflow->stopSession(agentID));
    settle();
    EXPECT_EQ(statusOf(agentID), "stopping");
    recorder().stopGate.release();
    settle();
    EXPECT_EQ(describe(first->value), "saved duration 3");
    EXPECT_EQ(describe(second->value), "saved duration 3");
    EXPECT_EQ(recorder().stopCalls, 1);
    EXPECT_EQ(workspace->committedEdits.size(), 1u);
    EXPECT_EQ(stopAgent(agentID), "saved duration 3");
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "ready", "stopping", "none"}));
}

TEST_F(RecordingWorkflowTest, ConcurrentStudioStopsGetTheSameProject)
{
    auto start = launch(workflow->start(display, false));
    settle();
    recorder().stopGate.hold();
    auto first = launch(workflow->stop());
    auto second = launch(workflow->stop());
    settle();
    recorder().stopGate.release();
    settle();
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(first->value->summary(), second->value->summary());
    EXPECT_EQ(recorder().stopCalls, 1);
    auto late = launch(workflow->stop());
    settle();
    EXPECT_EQ(failureText(late->error), kUnavailable);
}

TEST_F(RecordingWorkflowTest, StopWhileTheStudioRecordingStartsIsUnavailable)
{
    prepareRecorder()->startGate.hold();
    auto start = launch(workflow->start(display, false));
    settle();
    auto stop = launch(workflow->stop());
    settle();
    EXPECT_EQ(failureText(stop->error), kUnavailable);
    sources->recorders().back()->startGate.release();
    settle();
    EXPECT_EQ(failureText(start->error), "");
}

TEST_F(RecordingWorkflowTest, AgentRecorderEndingByItselfStopsAndCommits)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    recorder().endByItself();
    recorder().endByItself(); // a second report changes nothing
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "ready", "stopping"}));
    settle();
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "ready", "stopping", "none"}));
    EXPECT_EQ(recorder().stopCalls, 1);
    EXPECT_EQ(stopAgent(agentID), "interrupted duration 3 interrupted");
    EXPECT_EQ(stopRequests, 0);
}

TEST_F(RecordingWorkflowTest, AgentRecorderEndingWhilePreparingGoesStraightToStopping)
{
    const auto next = prepareRecorder();
    next->startGate.hold();
    next->stopGate.hold();
    auto start = launch(workflow->startSession(agentID, windowA));
    settle();
    next->endByItself();
    EXPECT_EQ(reports, (std::vector<std::string>{"starting"}));
    next->startGate.release();
    settle();
    EXPECT_EQ(describe(start->value), "stopping");
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "stopping"}));
    next->stopGate.release();
    settle();
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "stopping", "none"}));
    EXPECT_EQ(statusOf(agentID), "interrupted duration 3 interrupted");
}

TEST_F(RecordingWorkflowTest, StudioRecorderEndingWhilePreparingAsksToStopAtOnce)
{
    const auto next = prepareRecorder();
    next->startGate.hold();
    auto start = launch(workflow->start(display, false));
    settle();
    next->endByItself();
    EXPECT_EQ(stopRequests, 1);
    next->startGate.release();
    settle();
    ASSERT_TRUE(start->done);
    EXPECT_TRUE(workflow->stopRequested());
    next->endByItself();
    EXPECT_EQ(stopRequests, 1);
    auto stop = launch(workflow->stop());
    settle();
    EXPECT_TRUE(stop->value);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(workflow->stopRequested());
}

TEST_F(RecordingWorkflowTest, ResetWhileRecordingFreesTheWorkflowAtOnce)
{
    const auto next = prepareRecorder();
    next->stopGate.hold();
    auto start = launch(workflow->start(display, false));
    settle();
    const RecordingID oldID = workspace->entries.begin()->first;
    workflow->reset();
    EXPECT_FALSE(workflow->stopRequested());
    auto again = launch(workflow->start(display, false));
    settle();
    EXPECT_EQ(failureText(again->error), "");
    // The old recorder is stopped and its folder discarded in the background.
    EXPECT_EQ(next->stopCalls, 1);
    EXPECT_TRUE(workspace->discarded.empty());
    next->endByItself(); // no longer current: not a stop request
    EXPECT_EQ(stopRequests, 0);
    next->stopGate.release();
    settle();
    EXPECT_EQ(workspace->discarded, (std::vector<RecordingID>{oldID}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(RecordingWorkflowTest, ResetDuringEachWaitCancelsAndDiscards)
{
    struct Case
    {
        const char *name;
        // Holds the wait at which the reset comes; returns the release.
        std::function<std::function<void()>(RecordingWorkflowTest &)> hold;
        int recorderStops;
    };
    const std::vector<Case> cases{
        {"making the recorder",
         [](RecordingWorkflowTest &t) -> std::function<void()> {
             t.sources->recorderGate.hold();
             return [&t] {
                 t.sources->recorderGate.release();
             };
         },
         0},
        {"starting the recorder",
         [](RecordingWorkflowTest &t) -> std::function<void()> {
             auto next = t.prepareRecorder();
             next->startGate.hold();
             return [next] {
                 next->startGate.release();
             };
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        workspace->discarded.clear();
        const std::size_t made = sources->recorders().size();
        const std::function<void()> release = c.hold(*this);
        auto start = launch(workflow->start(display, false));
        settle();
        EXPECT_FALSE(start->done);
        workflow->reset();
        release();
        settle();
        EXPECT_EQ(failureText(start->error), "cancelled");
        EXPECT_EQ(workspace->discarded.size(), 1u);
        EXPECT_EQ(sources->recorders().size(), made + 1);
        EXPECT_EQ(sources->recorders().back()->stopCalls, c.recorderStops);
    }
}

TEST_F(RecordingWorkflowTest, StaleStartAfterResetLeavesTheNewRecordingAlone)
{
    sources->recorderGate.hold();
    auto first = launch(workflow->start(display, false));
    settle();
    workflow->reset();
    auto second = launch(workflow->start(display, true));
    settle();
    ASSERT_EQ(workspace->entries.size(), 2u);
    sources->recorderGate.release();
    settle();
    EXPECT_EQ(failureText(first->error), "cancelled");
    EXPECT_EQ(failureText(second->error), "");
    ASSERT_EQ(workspace->discarded.size(), 1u);
    ASSERT_EQ(workspace->entries.size(), 1u);
    const RecordingID secondID = workspace->entries.begin()->first;
    EXPECT_NE(workspace->discarded[0], secondID);

    auto stop = launch(workflow->stop());
    settle();
    ASSERT_TRUE(stop->value);
    EXPECT_EQ(stop->value->summary().id, secondID);
    EXPECT_EQ(workspace->committedEdits.at(0), EditDecisions::initial(true));
}

TEST_F(RecordingWorkflowTest, AnotherAgentIsBusyWhileOneRecords)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    EXPECT_EQ(startAgent(RecordingID(), windowA), sessionText(RecordingSessionErrorCase::Busy));
    EXPECT_EQ(statusOf(agentID), "ready");
}

TEST_F(RecordingWorkflowTest, ResetDuringTheStopCancelsItAndDiscards)
{
    auto start = launch(workflow->start(display, false));
    settle();
    recorder().stopGate.hold();
    auto stop = launch(workflow->stop());
    settle();
    workflow->reset();
    recorder().stopGate.release();
    settle();
    EXPECT_EQ(failureText(stop->error), "cancelled");
    EXPECT_EQ(workspace->discarded.size(), 1u);
    EXPECT_TRUE(workspace->committedEdits.empty());
}

TEST_F(RecordingWorkflowTest, FailedCommitDiscardsTheSession)
{
    EXPECT_EQ(startAgent(agentID, windowA), "ready");
    workspace->commitGate.failWith(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
    const std::string cannotSave =
        RecordingLibraryError(RecordingLibraryErrorCase::CannotSave).description();
    EXPECT_EQ(stopAgent(agentID), cannotSave);
    EXPECT_EQ(workspace->discarded, (std::vector<RecordingID>{agentID}));
    EXPECT_EQ(statusOf(agentID), "failed");
    EXPECT_EQ(stopAgent(agentID), sessionText(RecordingSessionErrorCase::Unfinished));
    EXPECT_EQ(reports, (std::vector<std::string>{"starting", "ready", "stopping", "none"}));
}

TEST_F(RecordingWorkflowTest, EndCallbackAfterTheWorkflowIsGoneDoesNothing)
{
    auto start = launch(workflow->start(display, false));
    settle();
    const std::shared_ptr<FakeSelectedRecording> kept = sources->recorders().back();
    std::weak_ptr<RecordingWorkflow> watched = workflow;
    workflow.reset();
    EXPECT_TRUE(watched.expired());
    kept->endByItself();
    EXPECT_EQ(stopRequests, 0);
}

TEST_F(RecordingWorkflowTest, CatalogIsPassedOnUnchanged)
{
    sources->listed.displays.push_back(CaptureDisplay{1, "Screen"});
    auto call = launch(workflow->catalog());
    settle();
    EXPECT_EQ(call->value, sources->listed);
    sources->catalogGate.failWith(CaptureFailure(CaptureFailureCase::Permission));
    auto failing = launch(workflow->catalog());
    settle();
    EXPECT_EQ(failureText(failing->error),
              CaptureFailure(CaptureFailureCase::Permission).description());
}

} // namespace
} // namespace kestio
