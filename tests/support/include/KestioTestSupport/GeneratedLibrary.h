#pragma once

#include <KestioLibraries/FileRecordingStore.h>
#include <KestioTestSupport/EventLoop.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {

// Header-only: for suites and benchmarks that link KestioLibraries and run a Qt loop.

// One generated recording: what its documents say.
struct GeneratedRecording
{
    double duration = 2;
    std::optional<std::string> name;
    // None keeps the time of the commit.
    std::optional<std::chrono::system_clock::time_point> recordedAt;
};

// Commits `count` recordings through the store itself, each folder's movie a hard link of
// `movie`, shaped by `shape` from the index; answers their identities in index order.
inline std::vector<RecordingID>
generateLibrary(FileRecordingStore &store,
                const std::filesystem::path &movie,
                int count,
                const std::function<GeneratedRecording(int)> &shape = {})
{
    std::vector<RecordingID> ids;
    for (int i = 0; i < count; ++i) {
        const GeneratedRecording recording = shape ? shape(i) : GeneratedRecording{};
        RecordingDraft draft = store.begin(RecordingID(), std::nullopt);
        if (recording.recordedAt) {
            draft.startedAt = *recording.recordedAt;
        }
        std::filesystem::create_hard_link(movie, draft.source);
        DemoTake take;
        take.url = draft.source;
        take.duration = recording.duration;
        wait(store.commit(draft, take, EditDecisions::standard()));
        if (recording.name) {
            store.rename(draft.id, recording.name);
        }
        ids.push_back(draft.id);
    }
    return ids;
}

} // namespace kestio::test
