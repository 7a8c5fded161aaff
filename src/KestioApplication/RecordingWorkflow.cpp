#include <KestioApplication/CancellationError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioApplication/RecordingWorkflowError.h>

#include <variant>

namespace kestio {

namespace {

struct Starting
{};
struct Reserved
{
    RecordingDraft draft;
};
struct Preparing
{
    std::shared_ptr<SelectedRecording> recorder;
    RecordingDraft draft;
};
struct Recording
{
    std::shared_ptr<SelectedRecording> recorder;
    RecordingDraft draft;
};
struct Stopping
{
    std::shared_ptr<SelectedRecording> recorder;
    RecordingDraft draft;
};
struct Finished
{};

// The session owns its recorder and its draft through its phase; replacing the phase
// releases them.
using Phase = std::variant<Starting, Reserved, Preparing, Recording, Stopping, Finished>;

RecordingSessionStatus savedStatus(const RecordingID &id, const SavedRecordingSession &saved)
{
    return RecordingSessionStatus(id,
                                  saved.wasInterrupted ? RecordingSessionState::Interrupted
                                                       : RecordingSessionState::Saved,
                                  std::nullopt,
                                  saved.duration,
                                  saved.wasInterrupted);
}

RecordingSessionError sessionError(RecordingSessionErrorCase kind)
{
    return RecordingSessionError(kind);
}

RecordingWorkflowError unavailable()
{
    return RecordingWorkflowError(RecordingWorkflowErrorCase::Unavailable);
}

} // namespace

// One recording in progress. Its identity matters: it is current only while the
// workflow's current pointer refers to this very object.
struct RecordingWorkflow::Session
{
    Session(RecordingID id_, RecordingSelection selection_, bool external_, bool showKeys_)
        : id(id_)
        , selection(std::move(selection_))
        , external(external_)
        , showKeys(showKeys_)
    {}

    const RecordingID id;
    const RecordingSelection selection;
    // An agent session.
    const bool external;
    Phase phase = Starting{};
    const bool showKeys;
    // Capture has ended by itself.
    bool stopRequested = false;
    // The pending start of an agent session.
    SharedTask<void> startTask;
    // The one stop of this session, shared by every caller.
    SharedTask<EditProject> stopTask;
};

std::shared_ptr<RecordingWorkflow>
RecordingWorkflow::create(std::shared_ptr<RecordingSources> sources,
                          std::shared_ptr<RecordingWorkspace> workspace)
{
    return std::shared_ptr<RecordingWorkflow>(
        new RecordingWorkflow(std::move(sources), std::move(workspace)));
}

RecordingWorkflow::RecordingWorkflow(std::shared_ptr<RecordingSources> sources,
                                     std::shared_ptr<RecordingWorkspace> workspace)
    : m_sources(std::move(sources))
    , m_workspace(std::move(workspace))
{}

RecordingWorkflow::~RecordingWorkflow() = default;

void RecordingWorkflow::setOnStopRequested(StopRequestedCallback callback)
{
    m_onStopRequested = std::move(callback);
}

void RecordingWorkflow::setOnExternalSessionChanged(ExternalSessionCallback callback)
{
    m_onExternalSessionChanged = std::move(callback);
}

bool RecordingWorkflow::stopRequested() const
{
    return m_current && m_current->stopRequested;
}

QCoro::Task<RecordingCatalog> RecordingWorkflow::catalog()
{
    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    co_return co_await m_sources->catalog();
}

bool RecordingWorkflow::isCurrent(const std::shared_ptr<Session> &session) const
{
    return m_current == session;
}

RecordingSessionStatus RecordingWorkflow::status(const Session &session) const
{
    if (const auto *recording = std::get_if<Recording>(&session.phase)) {
        return RecordingSessionStatus(session.id,
                                      RecordingSessionState::Ready,
                                      recording->recorder->sourceSeconds());
    }
    if (std::holds_alternative<Stopping>(session.phase)) {
        return RecordingSessionStatus(session.id, RecordingSessionState::Stopping);
    }
    if (std::holds_alternative<Finished>(session.phase)) {
        return RecordingSessionStatus(session.id, RecordingSessionState::Failed);
    }
    return RecordingSessionStatus(session.id, RecordingSessionState::Starting);
}

void RecordingWorkflow::report(const std::optional<RecordingSessionStatus> &status)
{
    if (m_onExternalSessionChanged) {
        m_onExternalSessionChanged(status);
    }
}

QCoro::Task<void> RecordingWorkflow::startRecorder(std::shared_ptr<Session> session)
{
    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    const std::weak_ptr<RecordingWorkflow> weakSelf = self;
    const std::weak_ptr<Session> weakSession = session;
    auto onEnded = [weakSelf, weakSession] {
        const std::shared_ptr<RecordingWorkflow> workflow = weakSelf.lock();
        const std::shared_ptr<Session> ended = weakSession.lock();
        if (workflow && ended) {
            workflow->recorderEnded(ended);
        }
    };

    std::exception_ptr failure;
    try {
        const RecordingDraft draft = m_workspace->begin(
            session->id,
            session->external ? std::optional<RecordingSelection>(session->selection)
                              : std::nullopt);
        session->phase = Reserved{draft};

        const std::shared_ptr<SelectedRecording> recorder =
            co_await m_sources->recorder(session->selection, session->showKeys);
        if (!isCurrent(session)) {
            throw CancellationError();
        }

        session->phase = Preparing{recorder, draft};
        co_await recorder->start(draft.source, onEnded);
        if (!isCurrent(session)) {
            try {
                co_await recorder->stop();
            } catch (...) {
                // The take of an abandoned start is dropped, and so is its failure.
            }
            throw CancellationError();
        }

        session->phase = Recording{recorder, draft};
        if (session->external) {
            if (session->stopRequested) {
                stopTask(session);
            } else {
                report(status(*session));
            }
        }
        session->startTask = {};
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        discard(session);
        session->startTask = {};
        std::rethrow_exception(failure);
    }
}

void RecordingWorkflow::recorderEnded(const std::shared_ptr<Session> &session)
{
    if (!isCurrent(session) || session->stopRequested) {
        return;
    }
    session->stopRequested = true;
    if (session->external) {
        // Before recording, the start procedure begins the stop once the recorder runs.
        if (std::holds_alternative<Recording>(session->phase)) {
            try {
                stopTask(session);
            } catch (...) {
                // Nobody waits here; the stop reports through the session's status.
            }
        }
    } else if (m_onStopRequested) {
        m_onStopRequested();
    }
}

SharedTask<EditProject> RecordingWorkflow::stopTask(const std::shared_ptr<Session> &session)
{
    if (session->stopTask.isValid()) {
        return session->stopTask;
    }
    const auto *recording = std::get_if<Recording>(&session->phase);
    if (recording == nullptr) {
        throw unavailable();
    }
    const std::shared_ptr<SelectedRecording> recorder = recording->recorder;
    const RecordingDraft draft = recording->draft;
    session->phase = Stopping{recorder, draft};

    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    session->stopTask = spawnTask(
        [self, session, recorder, draft] { return self->runStop(session, recorder, draft); });
    if (session->external) {
        report(status(*session));
    }
    return session->stopTask;
}

QCoro::Task<EditProject> RecordingWorkflow::runStop(std::shared_ptr<Session> session,
                                                    std::shared_ptr<SelectedRecording> recorder,
                                                    RecordingDraft draft)
{
    std::optional<EditProject> project;
    std::exception_ptr failure;
    try {
        DemoTake take = co_await recorder->stop();
        if (!isCurrent(session)) {
            throw CancellationError();
        }
        if (session->external && !take.interruptionCause.empty()) {
            m_causes.insert_or_assign(session->id, take.interruptionCause);
        }
        project.emplace(co_await m_workspace->commit(draft,
                                                     std::move(take),
                                                     EditDecisions::initial(session->showKeys)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        discard(session);
        session->stopTask = {};
        std::rethrow_exception(failure);
    }
    finish(session);
    session->stopTask = {};
    co_return std::move(*project);
}

void RecordingWorkflow::discard(const std::shared_ptr<Session> &session)
{
    std::visit(
        [this](const auto &phase) {
            using Current = std::decay_t<decltype(phase)>;
            if constexpr (
                std::is_same_v<
                    Current,
                    Reserved> || std::is_same_v<Current, Preparing> || std::is_same_v<Current, Stopping>) {
                m_workspace->discard(phase.draft);
            }
        },
        session->phase);
    if (session->external) {
        m_failed.insert_or_assign(session->id, session->selection);
    }
    finish(session);
}

void RecordingWorkflow::finish(const std::shared_ptr<Session> &session)
{
    session->phase = Finished{};
    if (isCurrent(session)) {
        m_current = nullptr;
        if (session->external) {
            report(std::nullopt);
        }
    }
}

QCoro::Task<void> RecordingWorkflow::start(RecordingSelection selection, bool showKeys)
{
    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    if (m_current) {
        throw unavailable();
    }
    auto session = std::make_shared<Session>(RecordingID(), std::move(selection), false, showKeys);
    m_current = session;
    co_await startRecorder(session);
}

QCoro::Task<EditProject> RecordingWorkflow::stop()
{
    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    if (!m_current || m_current->external) {
        throw unavailable();
    }
    const SharedTask<EditProject> task = stopTask(m_current);
    co_return co_await task;
}

void RecordingWorkflow::reset()
{
    if (!m_current || m_current->external) {
        return;
    }
    const std::shared_ptr<Session> session = std::move(m_current);
    m_current = nullptr;
    // A start or a stop under way notices after its next wait and discards the draft.
    if (const auto *recording = std::get_if<Recording>(&session->phase)) {
        spawnTask([self = shared_from_this(),
                   recorder = recording->recorder,
                   draft = recording->draft]() -> QCoro::Task<void> {
            try {
                co_await recorder->stop();
            } catch (...) {
                // The abandoned take and its failure are dropped.
            }
            self->m_workspace->discard(draft);
        });
    }
}

QCoro::Task<RecordingSessionStatus> RecordingWorkflow::startSession(RecordingID id,
                                                                    RecordingSelection selection)
{
    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    if (m_current && m_current->id == id) {
        if (m_current->external && m_current->selection == selection) {
            if (m_current->startTask.isValid()) {
                const SharedTask<void> pending = m_current->startTask;
                co_await pending;
            }
            co_return sessionStatus(id);
        }
        throw sessionError(RecordingSessionErrorCase::Conflict);
    }
    if (const auto failed = m_failed.find(id); failed != m_failed.end()) {
        throw sessionError(failed->second == selection ? RecordingSessionErrorCase::Unfinished
                                                       : RecordingSessionErrorCase::Conflict);
    }
    if (const std::optional<SavedRecordingSession> saved = m_workspace->savedSession(id)) {
        if (saved->selection == selection) {
            co_return withCause(savedStatus(id, *saved));
        }
        throw sessionError(RecordingSessionErrorCase::Conflict);
    }
    if (m_current) {
        throw sessionError(RecordingSessionErrorCase::Busy);
    }

    auto session = std::make_shared<Session>(id, std::move(selection), true, false);
    m_current = session;
    // Queued: the "starting" report below comes before the folder is opened.
    session->startTask = spawnTask([self, session] { return self->startRecorder(session); });
    const SharedTask<void> pending = session->startTask;
    report(status(*session));
    co_await pending;
    co_return sessionStatus(id);
}

RecordingSessionStatus RecordingWorkflow::sessionStatus(const RecordingID &id)
{
    if (m_current && m_current->id == id) {
        if (m_current->external) {
            return status(*m_current);
        }
        throw sessionError(RecordingSessionErrorCase::UnknownSession);
    }
    if (m_failed.contains(id)) {
        return RecordingSessionStatus(id, RecordingSessionState::Failed);
    }
    const std::optional<SavedRecordingSession> saved = m_workspace->savedSession(id);
    if (!saved) {
        throw sessionError(RecordingSessionErrorCase::UnknownSession);
    }
    return withCause(savedStatus(id, *saved));
}

RecordingSessionStatus RecordingWorkflow::withCause(RecordingSessionStatus status) const
{
    if (const auto found = m_causes.find(status.id);
        found != m_causes.end() && status.state == RecordingSessionState::Interrupted) {
        status.cause = found->second;
    }
    return status;
}

QCoro::Task<RecordingSessionStatus> RecordingWorkflow::stopSession(RecordingID id)
{
    const std::shared_ptr<RecordingWorkflow> self = shared_from_this();
    if (m_current && m_current->id == id) {
        const std::shared_ptr<Session> session = m_current;
        if (!session->external) {
            throw sessionError(RecordingSessionErrorCase::UnknownSession);
        }
        bool stillCurrent = true;
        if (session->startTask.isValid()) {
            const SharedTask<void> pending = session->startTask;
            co_await pending;
            stillCurrent = isCurrent(session);
        }
        if (stillCurrent) {
            const SharedTask<EditProject> stopping = stopTask(session);
            co_await stopping;
        }
    }
    const RecordingSessionStatus answer = sessionStatus(id);
    if (answer.state == RecordingSessionState::Failed) {
        throw sessionError(RecordingSessionErrorCase::Unfinished);
    }
    co_return answer;
}

} // namespace kestio
