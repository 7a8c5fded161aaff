#pragma once

#include <KestioAppCore/AgentCommands.h>
#include <KestioApplication/MainThread.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Fakes of the controller's agent operations and of the project commands: each call is
// recorded, answers a set value or fails with a set failure, in a later turn of the
// event loop. Main thread only; header-only.
namespace kestio::test {

class FakeAgentStudio : public AgentStudio
{
public:
    struct Call
    {
        std::string operation;
        std::optional<RecordingID> id;
        std::optional<RecordingSelection> selection;
    };

    QCoro::Task<RecordingCatalog> recordingCatalog() override
    {
        calls.push_back({"catalog", std::nullopt, std::nullopt});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return RecordingCatalog(catalog);
    }
    QCoro::Task<RecordingSessionStatus> startSession(RecordingID id,
                                                     RecordingSelection selection) override
    {
        calls.push_back({"start", id, selection});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return statusFor(id);
    }
    QCoro::Task<RecordingSessionStatus> sessionStatus(RecordingID id) override
    {
        calls.push_back({"status", id, std::nullopt});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return statusFor(id);
    }
    QCoro::Task<RecordingSessionStatus> stopSession(RecordingID id) override
    {
        calls.push_back({"stop", id, std::nullopt});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return statusFor(id);
    }
    QCoro::Task<void> openSessionProject(RecordingID id) override
    {
        calls.push_back({"open", id, std::nullopt});
        co_await yieldToEventLoop();
        rethrowIfSet();
    }

    RecordingCatalog catalog;
    // The answer of the session operations, under the asked identifier.
    RecordingSessionState state = RecordingSessionState::Ready;
    std::optional<double> sourceSeconds;
    std::optional<double> duration;
    bool wasInterrupted = false;
    std::optional<std::string> cause;
    std::exception_ptr failure;
    std::vector<Call> calls;

private:
    RecordingSessionStatus statusFor(const RecordingID &id) const
    {
        RecordingSessionStatus status(id, state, sourceSeconds, duration, wasInterrupted);
        status.cause = cause;
        return status;
    }
    void rethrowIfSet() const
    {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
};

class FakeAgentProjects : public AgentProjects
{
public:
    // One call with every argument it had.
    struct Call
    {
        std::string operation;
        RecordingID id;
        std::optional<double> sourceAt;
        std::optional<std::filesystem::path> path;
        std::optional<std::string> base;
        std::optional<std::string> data;
        std::optional<GIFPreviewDuration> gifDuration;
    };

    QCoro::Task<ProjectInfo> inspect(RecordingID id) override
    {
        calls.push_back({"inspect", id, {}, {}, {}, {}, {}});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return ProjectInfo(info);
    }
    QCoro::Task<ProjectFrameInfo>
    frame(RecordingID id, double sourceAt, std::filesystem::path to) override
    {
        calls.push_back({"frame", id, sourceAt, to, {}, {}, {}});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return ProjectFrameInfo(frameInfo);
    }
    QCoro::Task<ProjectInfo> edit(RecordingID id, std::string base, std::string data) override
    {
        calls.push_back({"edit", id, {}, {}, base, data, {}});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return ProjectInfo(info);
    }
    QCoro::Task<ProjectInfo>
    music(RecordingID id, std::string base, std::optional<std::filesystem::path> file) override
    {
        calls.push_back({"music", id, {}, file, base, {}, {}});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return ProjectInfo(info);
    }
    QCoro::Task<ProjectExportInfo> exportProject(RecordingID id,
                                                 std::string revision,
                                                 std::filesystem::path to,
                                                 GIFPreviewDuration gifDuration) override
    {
        calls.push_back({"export", id, {}, to, revision, {}, gifDuration});
        co_await yieldToEventLoop();
        rethrowIfSet();
        co_return ProjectExportInfo(exportInfo);
    }

    ProjectInfo info;
    ProjectFrameInfo frameInfo;
    ProjectExportInfo exportInfo;
    std::exception_ptr failure;
    std::vector<Call> calls;

private:
    void rethrowIfSet() const
    {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
};

} // namespace kestio::test
