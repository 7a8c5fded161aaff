#pragma once

#include <KestioApplication/MusicLibrary.h>
#include <KestioApplication/MusicLibraryError.h>
#include <KestioApplication/RecordingLibrary.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioTestSupport/FakeGate.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// In-memory fakes of the recording library and the music library for tests of their
// callers. Asynchronous operations pass a FakeGate each. Main thread only; header-only.
namespace kestio::test {

class FakeRecordingLibrary : public RecordingLibrary
{
public:
    struct Stored
    {
        RecordingSummary summary;
        DemoTake take;
        EditDecisions edits;
    };

    QCoro::Task<std::vector<RecordingSummary>> recordings() override
    {
        co_await listGate.pass();
        std::vector<RecordingSummary> list;
        for (const auto &[id, stored] : entries) {
            list.push_back(stored.summary);
        }
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            return a.recordedAt > b.recordedAt;
        });
        co_return list;
    }

    QCoro::Task<EditProject> project(RecordingID id) override
    {
        ++projectCalls;
        co_await projectGate.pass();
        const Stored &stored = find(id);
        co_return EditProject(stored.summary, stored.take, stored.edits);
    }

    void save(const EditDecisions &edits, const RecordingID &id) override
    {
        throwIfSet(saveFailure);
        Stored &stored = find(id);
        stored.edits = edits;
        stored.summary.updatedAt = std::chrono::system_clock::now();
    }

    void rename(const RecordingID &id, const std::optional<std::string> &name) override
    {
        find(id).summary.name = name;
    }

    void deleteRecording(const RecordingID &id) override
    {
        find(id);
        entries.erase(id);
        trashed.push_back(id);
    }

    QCoro::Task<RecordingSummary> importMovie(std::filesystem::path from) override
    {
        co_await importGate.pass();
        const RecordingID id;
        const auto now = std::chrono::system_clock::now();
        DemoTake take;
        take.url = std::filesystem::path("/library") / id.folderName() / from.filename();
        take.duration = importedDuration;
        const RecordingSummary summary{id, now, now, take.duration, from.stem().string()};
        entries[id] = Stored{summary, take, EditDecisions::standard()};
        co_return RecordingSummary(summary);
    }

    // Adds a complete recording.
    RecordingSummary add(double duration, std::optional<std::string> name = std::nullopt)
    {
        const RecordingID id;
        const auto now = std::chrono::system_clock::now();
        DemoTake take;
        take.url = std::filesystem::path("/library") / id.folderName() / "movie.mp4";
        take.duration = duration;
        const RecordingSummary summary{id, now, now, duration, std::move(name)};
        entries[id] = Stored{summary, take, EditDecisions::standard()};
        return summary;
    }

    // Adds a complete recording of a built take (TakeBuilder.h); a take without a movie
    // path gets the library's.
    RecordingSummary add(DemoTake take, std::optional<std::string> name = std::nullopt)
    {
        const RecordingSummary summary = add(take.duration, std::move(name));
        if (take.url.empty()) {
            take.url = entries[summary.id].take.url;
        }
        entries[summary.id].take = std::move(take);
        return summary;
    }

    std::map<RecordingID, Stored> entries;
    FakeGate listGate;
    FakeGate projectGate;
    FakeGate importGate;
    std::exception_ptr saveFailure;
    double importedDuration = 5;
    int projectCalls = 0;
    std::vector<RecordingID> trashed;

private:
    static void throwIfSet(const std::exception_ptr &failure)
    {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    Stored &find(const RecordingID &id)
    {
        const auto found = entries.find(id);
        if (found == entries.end()) {
            throw RecordingLibraryError(RecordingLibraryErrorCase::Unavailable);
        }
        return found->second;
    }
};

class FakeMusicLibrary : public MusicLibrary
{
public:
    QCoro::Task<std::vector<MusicLibraryTrack>> tracks() override
    {
        co_await listGate.pass();
        std::vector<MusicLibraryTrack> list = stored;
        // Plain text order stands in for the people-sorted order of the real library.
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            return a.name() != b.name() ? a.name() < b.name() : a.id.text() < b.id.text();
        });
        co_return list;
    }

    QCoro::Task<MusicLibraryTrack> importTrack(std::filesystem::path from) override
    {
        co_await importGate.pass();
        if (from.filename() == ".DS_Store") {
            throw MusicLibraryError(MusicLibraryErrorCase::InvalidName);
        }
        const MusicLibraryTrack track{Uuid::random(),
                                      std::filesystem::path("/music") / Uuid::random().text()
                                          / from.filename()};
        stored.push_back(track);
        co_return MusicLibraryTrack(track);
    }

    QCoro::Task<void> rename(Uuid id, std::string title) override
    {
        co_await editGate.pass();
        MusicLibraryTrack &track = find(id);
        const auto first = title.find_first_not_of(" \t\r\n");
        const auto last = title.find_last_not_of(" \t\r\n");
        const std::string trimmed =
            first == std::string::npos ? std::string() : title.substr(first, last - first + 1);
        if (trimmed.empty() || trimmed == "." || trimmed == ".."
            || trimmed.find('/') != std::string::npos) {
            throw MusicLibraryError(MusicLibraryErrorCase::InvalidName);
        }
        track.url = track.url.parent_path() / (trimmed + track.url.extension().string());
    }

    QCoro::Task<void> remove(Uuid id) override
    {
        co_await editGate.pass();
        find(id);
        std::erase_if(stored, [&id](const MusicLibraryTrack &track) { return track.id == id; });
    }

    std::vector<MusicLibraryTrack> stored;
    FakeGate listGate;
    FakeGate importGate;
    FakeGate editGate;

private:
    MusicLibraryTrack &find(const Uuid &id)
    {
        for (MusicLibraryTrack &track : stored) {
            if (track.id == id) {
                return track;
            }
        }
        throw MusicLibraryError(MusicLibraryErrorCase::Unavailable);
    }
};

} // namespace kestio::test
