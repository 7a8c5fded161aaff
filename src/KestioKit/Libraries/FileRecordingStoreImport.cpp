#include "KestioLibraries/FileRecordingStore.h"
#include "RecordingDocuments.h"
#include "RecordingFolders.h"

#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioMedia/MediaError.h>
#include <KestioMedia/MovieSource.h>

#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {

using namespace detail;

namespace {

[[noreturn]] void failUnplayable()
{
    throw RecordingLibraryError(RecordingLibraryErrorCase::UnplayableFootage);
}

std::chrono::system_clock::time_point fromTimespec(const struct timespec &t)
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

// The chosen file, held open so that the file checked is the file copied.
struct CheckedFootage
{
    FileRecordingStore::Footage footage;
    UniqueFd file;
};

CheckedFootage checkFootage(const std::filesystem::path &from)
{
    CheckedFootage checked;
    struct stat st
    {};
    try {
        checked.file = files::openRegularFile(from);
    } catch (const std::system_error &) {
        failUnplayable();
    }
    if (::fstat(checked.file.get(), &st) != 0) {
        failUnplayable();
    }
    MovieSource source;
    try {
        // FFmpeg reads the held file, never the name again.
        source = MovieSource::open("/proc/self/fd/" + std::to_string(checked.file.get()));
    } catch (const MediaError &) {
        failUnplayable();
    }
    if (source.stillPicture || source.videoTracks.empty()) {
        failUnplayable();
    }
    const VideoTrack &track = source.videoTracks.front();
    const double seconds = secondsFromTicks(source.duration);
    if (track.width <= 0 || track.height <= 0 || !(seconds > 0) || !std::isfinite(seconds)) {
        failUnplayable();
    }
    checked.footage.duration = seconds;
    // Linux always has a modification time; the creation time would only stand in for it.
    checked.footage.recordedAt = documentDate(fromTimespec(st.st_mtim));
    return checked;
}

} // namespace

FileRecordingStore::Footage FileRecordingStore::readFootage(const std::filesystem::path &from)
{
    return checkFootage(from).footage;
}

QCoro::Task<RecordingSummary> FileRecordingStore::importMovie(std::filesystem::path from)
{
    auto checking =
        onThreadPool([from] { return std::make_shared<CheckedFootage>(checkFootage(from)); });
    const std::shared_ptr<CheckedFootage> checked = co_await checking;
    const Footage footage = checked->footage;

    const RecordingDraft draft = begin(RecordingID(), std::nullopt);
    const std::filesystem::path folderPath = draft.source.parent_path();
    bool copied = false;
    try {
        // On the pool: a large copy on the main thread would freeze the studio. Nothing
        // reads the folder before "recording.json" exists.
        auto copying = onThreadPool([checked, folderPath] {
            const UniqueFd folder = files::openDirectoryNoFollow(folderPath);
            const UniqueFd movie = files::createExclusiveAt(folder.get(), kMovieName);
            if (::lseek(checked->file.get(), 0, SEEK_SET) != 0) {
                files::throwSystemError(errno, "lseek");
            }
            // No fsync: the chosen file stays where it was, so a copy cut short by a crash
            // loses nothing that cannot be imported again.
            files::copyFileContents(checked->file.get(), movie.get());
        });
        co_await copying;
        copied = true;
    } catch (...) {
    }
    if (!copied) {
        discard(draft);
        throw RecordingLibraryError(RecordingLibraryErrorCase::CannotSave);
    }

    std::string evidenceText;
    bool written = false;
    std::optional<std::string> name;
    const std::string stem = from.filename().stem().string();
    if (!stem.empty()) {
        name = stem;
    }
    releaseRoom(folderPath);
    try {
        auto encoding = onThreadPool([] {
            return encode(EvidenceDocument{kDocumentVersion, TakeEvidence{}});
        });
        evidenceText = co_await encoding;
        const UniqueFd folder = files::openDirectoryNoFollow(folderPath);
        files::writeAtomicallyAt(folder.get(), kEvidenceName, evidenceText);
        files::writeAtomicallyAt(folder.get(),
                                 kEditName,
                                 encode(EditDocument{kDocumentVersion,
                                                     name,
                                                     footage.recordedAt,
                                                     EditDecisions::standard()}));
        files::writeAtomicallyAt(folder.get(),
                                 kHeaderName,
                                 encode(HeaderDocument{kDocumentVersion,
                                                       footage.recordedAt,
                                                       footage.duration,
                                                       std::nullopt,
                                                       false}));
        ::unlinkat(folder.get(), kOwnerName, 0);
        written = true;
    } catch (...) {
    }
    if (!written) {
        discard(draft);
        throw RecordingLibraryError(RecordingLibraryErrorCase::CannotSave);
    }
    co_return RecordingSummary{draft.id,
                               footage.recordedAt,
                               footage.recordedAt,
                               footage.duration,
                               name};
}

} // namespace kestio
