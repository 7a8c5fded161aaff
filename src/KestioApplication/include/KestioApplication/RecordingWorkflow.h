#pragma once

#include <KestioApplication/EditProject.h>
#include <KestioApplication/RecordingCatalog.h>
#include <KestioApplication/RecordingSessionStatus.h>
#include <KestioApplication/RecordingSources.h>
#include <KestioApplication/RecordingWorkspace.h>
#include <KestioApplication/SharedTask.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace kestio {

// The one state machine through which every recording is made: a studio recording, or
// an agent session under an identifier the agent chose. It holds at most one current
// session and carries it from reservation through preparing, recording and stopping to a
// committed project or a discarded folder, and remembers failed agent sessions for the
// life of the process.
//
// Main thread only; no locks. Every wait is a suspension point at which other operations
// may run, so each step after a wait first checks that its session is still current (by
// identity) and otherwise ends with CancellationError. Owned through a shared_ptr: its
// start and stop tasks hold it until they end, recorders' end callbacks hold it weakly.
// It owns the current session, which owns its recorder and its draft.
class RecordingWorkflow : public std::enable_shared_from_this<RecordingWorkflow>
{
public:
    using StopRequestedCallback = std::function<void()>;
    using ExternalSessionCallback =
        std::function<void(const std::optional<RecordingSessionStatus> &)>;

    static std::shared_ptr<RecordingWorkflow> create(std::shared_ptr<RecordingSources> sources,
                                                     std::shared_ptr<RecordingWorkspace> workspace);
    RecordingWorkflow(const RecordingWorkflow &) = delete;
    RecordingWorkflow &operator=(const RecordingWorkflow &) = delete;
    ~RecordingWorkflow();

    // Called when the recorder of a studio recording ends by itself, the first time.
    void setOnStopRequested(StopRequestedCallback callback);
    // Told every change of the agent session; no status once it has finished.
    void setOnExternalSessionChanged(ExternalSessionCallback callback);

    // The current session's; false without one.
    bool stopRequested() const;

    QCoro::Task<RecordingCatalog> catalog();

    // Studio recording. start() returns once capture runs; RecordingWorkflowError while
    // any session is current, else the failures of the workspace and of capture, or
    // CancellationError when reset() abandoned it meanwhile.
    QCoro::Task<void> start(RecordingSelection selection, bool showKeys);
    // The committed project; every concurrent caller shares the one stop.
    QCoro::Task<EditProject> stop();
    // Abandons the studio recording at once; a running recorder is stopped and its folder
    // discarded in the background.
    void reset();

    // Agent sessions. Answered, in this order, from the current session, the failed
    // sessions, the saved recordings; otherwise busy while another recording is current.
    QCoro::Task<RecordingSessionStatus> startSession(RecordingID id, RecordingSelection selection);
    RecordingSessionStatus sessionStatus(const RecordingID &id);
    QCoro::Task<RecordingSessionStatus> stopSession(RecordingID id);

private:
    struct Session;

    // The status with the cause this process knows for an interrupted take.
    RecordingSessionStatus withCause(RecordingSessionStatus status) const;

    RecordingWorkflow(std::shared_ptr<RecordingSources> sources,
                      std::shared_ptr<RecordingWorkspace> workspace);

    bool isCurrent(const std::shared_ptr<Session> &session) const;
    RecordingSessionStatus status(const Session &session) const;
    void report(const std::optional<RecordingSessionStatus> &status);

    QCoro::Task<void> startRecorder(std::shared_ptr<Session> session);
    void recorderEnded(const std::shared_ptr<Session> &session);
    SharedTask<EditProject> stopTask(const std::shared_ptr<Session> &session);
    QCoro::Task<EditProject> runStop(std::shared_ptr<Session> session,
                                     std::shared_ptr<SelectedRecording> recorder,
                                     RecordingDraft draft);
    void discard(const std::shared_ptr<Session> &session);
    void finish(const std::shared_ptr<Session> &session);

    std::shared_ptr<RecordingSources> m_sources;
    std::shared_ptr<RecordingWorkspace> m_workspace;
    std::shared_ptr<Session> m_current;
    // Agent sessions that ended without a saved recording; only ever added to.
    std::unordered_map<RecordingID, RecordingSelection> m_failed;
    // Why this process's agent takes stopped writing by themselves.
    std::unordered_map<RecordingID, std::string> m_causes;
    StopRequestedCallback m_onStopRequested;
    ExternalSessionCallback m_onExternalSessionChanged;
};

} // namespace kestio
