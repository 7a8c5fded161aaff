#pragma once

#include <KestioApplication/RecordingLibrary.h>
#include <KestioApplication/RecordingWorkspace.h>
#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>

#include <QByteArray>
#include <QCache>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace kestio {

// The recording library on disk: one folder per recording under <root>/Recordings, with
// the captured movie, three JSON documents, background pictures and music copies, and
// ".unfinished-<UUID>" markers of abandoned agent sessions beside the folders. It is the
// workflow's workspace (reserve, commit, discard) and the studio's library (list, poster,
// open, save, rename, Trash, import).
//
// Main thread: every operation starts there and resumes there; decoding evidence, making
// posters, checking and copying imported movies run on the thread pool meanwhile. One
// store per library: the studio takes its single-instance lock before making it, so the
// start-up sweep may remove what a stopped studio left half made.
//
// Owns the location of its Recordings folder, the poster cache (32 MiB of pixels) and the
// identifiers whose commit was attempted and did not complete; the folders are otherwise
// the only truth, read again by every operation.
class FileRecordingStore final : public RecordingWorkspace, public RecordingLibrary
{
public:
    // $XDG_DATA_HOME/Kestio (by default ~/.local/share/Kestio). No side effects.
    static std::filesystem::path defaultRoot();

    // Creates Recordings with any missing parents and sweeps it; never fails.
    explicit FileRecordingStore(const std::filesystem::path &root);
    ~FileRecordingStore() override;
    FileRecordingStore(const FileRecordingStore &) = delete;
    FileRecordingStore &operator=(const FileRecordingStore &) = delete;

    const std::filesystem::path &recordingsFolder() const { return m_recordings; }

    // RecordingWorkspace
    using RecordingWorkspace::begin;
    RecordingDraft begin(const RecordingID &id,
                         const std::optional<RecordingSelection> &sessionSelection) override;
    std::optional<SavedRecordingSession> savedSession(const RecordingID &id) override;
    QCoro::Task<EditProject>
    commit(RecordingDraft draft, DemoTake take, EditDecisions edits) override;
    void discard(const RecordingDraft &draft) noexcept override;

    // RecordingLibrary
    QCoro::Task<std::vector<RecordingSummary>> recordings() override;
    QCoro::Task<std::optional<ThumbnailImage>> thumbnail(RecordingSummary summary,
                                                         std::stop_token stop = {}) override;
    QCoro::Task<EditProject> project(RecordingID id) override;
    QCoro::Task<EditProject> snapshot(RecordingID id) override;
    void save(const EditDecisions &edits, const RecordingID &id) override;
    void rename(const RecordingID &id, const std::optional<std::string> &name) override;
    void deleteRecording(const RecordingID &id) override;
    QCoro::Task<RecordingSummary> importMovie(std::filesystem::path from) override;

    // Whether the decimal process identifier in an ".owner" file names a running process
    // (one of another user counts). Anything unreadable or malformed is not live.
    static bool ownerIsLive(const std::filesystem::path &ownerFile);

    // What an importable movie file holds; throws RecordingLibraryError::UnplayableFootage.
    // Reads the file; call it off the main thread.
    struct Footage
    {
        double duration = 0;
        std::chrono::system_clock::time_point recordedAt;
    };
    static Footage readFootage(const std::filesystem::path &from);

private:
    void sweepOrphans();
    QCoro::Task<EditProject> loadProject(RecordingID id, bool collectAssets);

    std::filesystem::path m_recordings;
    QCache<QByteArray, ThumbnailImage> m_thumbnails;
    // Commits that started and have not completed: their folders hold the only copy of a
    // captured movie, so discard moves them to the Trash.
    std::set<RecordingID> m_unfinishedCommits;
};

} // namespace kestio
