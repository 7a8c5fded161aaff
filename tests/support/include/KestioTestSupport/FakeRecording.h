#pragma once

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioApplication/RecordingSources.h>
#include <KestioApplication/RecordingWorkspace.h>
#include <KestioTestSupport/FakeGate.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// In-memory fakes of the capture and storage interfaces the recording workflow uses. Each
// asynchronous operation passes a FakeGate, so a test decides when it completes and how.
// Main thread only; header-only.
namespace kestio::test {

// A shared record of the calls the fakes received, in order, for tests of interleavings.
using CallLog = std::vector<std::string>;

class FakeSelectedRecording : public SelectedRecording
{
public:
    explicit FakeSelectedRecording(CallLog *log = nullptr)
        : m_log(log)
    {}

    std::optional<double> sourceSeconds() const override { return seconds; }

    QCoro::Task<void> start(std::filesystem::path to, std::function<void()> onEnded) override
    {
        note("start");
        startedTo = to;
        m_onEnded = std::move(onEnded);
        co_await startGate.pass();
    }

    QCoro::Task<DemoTake> stop() override
    {
        note("stop");
        ++stopCalls;
        co_await stopGate.pass();
        DemoTake take;
        take.url = startedTo;
        take.duration = duration;
        take.wasInterrupted = interrupted;
        take.interruptionCause = cause;
        co_return take;
    }

    // Capture ends by itself, as when the recorded window goes away.
    void endByItself()
    {
        interrupted = true;
        if (m_onEnded) {
            m_onEnded();
        }
    }

    FakeGate startGate;
    FakeGate stopGate;
    std::optional<double> seconds;
    double duration = 3;
    bool interrupted = false;
    std::string cause;
    std::filesystem::path startedTo;
    int stopCalls = 0;

private:
    void note(const char *what)
    {
        if (m_log != nullptr) {
            m_log->push_back(what);
        }
    }

    CallLog *m_log;
    std::function<void()> m_onEnded;
};

class FakeRecordingSources : public RecordingSources
{
public:
    explicit FakeRecordingSources(CallLog *log = nullptr)
        : m_log(log)
    {}

    QCoro::Task<RecordingCatalog> catalog() override
    {
        note("catalog");
        co_await catalogGate.pass();
        // A copy: QCoro 0.8 moves from an lvalue given to co_return.
        co_return RecordingCatalog(listed);
    }

    QCoro::Task<std::shared_ptr<SelectedRecording>> recorder(RecordingSelection selection,
                                                             bool showKeys) override
    {
        note("recorder");
        asked.push_back({selection, showKeys});
        co_await recorderGate.pass();
        std::shared_ptr<FakeSelectedRecording> made = nextRecorder;
        nextRecorder = nullptr;
        if (!made) {
            made = std::make_shared<FakeSelectedRecording>(m_log);
        }
        m_made.push_back(made);
        co_return made;
    }

    // The recorders handed out, oldest first.
    const std::vector<std::shared_ptr<FakeSelectedRecording>> &recorders() const { return m_made; }

    struct Request
    {
        RecordingSelection selection;
        bool showKeys = false;
    };

    FakeGate catalogGate;
    FakeGate recorderGate;
    RecordingCatalog listed;
    // Handed out by the next recorder() when set, so a test can prepare its gates.
    std::shared_ptr<FakeSelectedRecording> nextRecorder;
    std::vector<Request> asked;

private:
    void note(const char *what)
    {
        if (m_log != nullptr) {
            m_log->push_back(what);
        }
    }

    CallLog *m_log;
    std::vector<std::shared_ptr<FakeSelectedRecording>> m_made;
};

// Keeps recordings in a map: reserved, committed (with the agent selection, if any) or
// left unfinished, answering as the store on disk does.
class FakeRecordingWorkspace : public RecordingWorkspace
{
public:
    enum class State {
        Reserved,
        Committed,
        Unfinished,
    };
    struct Entry
    {
        State state = State::Reserved;
        std::optional<RecordingSelection> selection;
        double duration = 0;
        bool wasInterrupted = false;
    };

    explicit FakeRecordingWorkspace(CallLog *log = nullptr)
        : m_log(log)
    {}

    RecordingDraft begin(const RecordingID &id,
                         const std::optional<RecordingSelection> &sessionSelection) override
    {
        note("begin");
        if (beginFailure) {
            std::rethrow_exception(beginFailure);
        }
        if (const auto found = entries.find(id); found != entries.end()) {
            throw RecordingSessionError(found->second.state == State::Unfinished
                                            ? RecordingSessionErrorCase::Unfinished
                                            : RecordingSessionErrorCase::Conflict);
        }
        entries[id] = Entry{State::Reserved, sessionSelection, 0, false};
        return RecordingDraft{id,
                              std::chrono::system_clock::now(),
                              std::filesystem::path("/library") / id.folderName() / "movie.mp4",
                              sessionSelection};
    }

    std::optional<SavedRecordingSession> savedSession(const RecordingID &id) override
    {
        note("savedSession");
        if (savedSessionFailure) {
            std::rethrow_exception(savedSessionFailure);
        }
        const auto found = entries.find(id);
        if (found == entries.end()) {
            return std::nullopt;
        }
        const Entry &entry = found->second;
        switch (entry.state) {
        case State::Unfinished:
            throw RecordingSessionError(RecordingSessionErrorCase::Unfinished);
        case State::Reserved:
            throw RecordingLibraryError(RecordingLibraryErrorCase::Unavailable);
        case State::Committed:
            break;
        }
        if (!entry.selection) {
            throw RecordingSessionError(RecordingSessionErrorCase::Conflict);
        }
        return SavedRecordingSession{*entry.selection, entry.duration, entry.wasInterrupted};
    }

    QCoro::Task<EditProject>
    commit(RecordingDraft draft, DemoTake take, EditDecisions edits) override
    {
        note("commit");
        co_await commitGate.pass();
        Entry &entry = entries[draft.id];
        entry.state = State::Committed;
        entry.selection = draft.sessionSelection;
        entry.duration = take.duration;
        entry.wasInterrupted = take.wasInterrupted;
        committedEdits.push_back(edits);
        const auto now = std::chrono::system_clock::now();
        co_return EditProject(
            RecordingSummary{draft.id, draft.startedAt, now, take.duration, std::nullopt},
            std::move(take),
            std::move(edits));
    }

    void discard(const RecordingDraft &draft) noexcept override
    {
        note("discard");
        discarded.push_back(draft.id);
        const auto found = entries.find(draft.id);
        if (found != entries.end() && found->second.state == State::Reserved) {
            entries.erase(found);
        }
    }

    // A recording committed by an earlier run of the studio.
    void addSaved(const RecordingID &id,
                  std::optional<RecordingSelection> selection,
                  double duration,
                  bool wasInterrupted)
    {
        entries[id] = Entry{State::Committed, std::move(selection), duration, wasInterrupted};
    }

    std::map<RecordingID, Entry> entries;
    std::exception_ptr beginFailure;
    std::exception_ptr savedSessionFailure;
    FakeGate commitGate;
    std::vector<EditDecisions> committedEdits;
    std::vector<RecordingID> discarded;

private:
    void note(const char *what)
    {
        if (m_log != nullptr) {
            m_log->push_back(what);
        }
    }

    CallLog *m_log;
};

} // namespace kestio::test
