#include "KestioLibraries/FileRecordingStore.h"

#include "RecordingDocuments.h"
#include "RecordingFolders.h"

#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSelection.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {

using namespace detail;

namespace {

constexpr qsizetype kThumbnailCostLimit = 33554432;

[[noreturn]] void failCannotSave()
{
    throw RecordingLibraryError(RecordingLibraryErrorCase::CannotSave);
}

// A strict signed 32-bit decimal: an optional sign, digits, nothing else.
std::optional<std::int32_t> parseProcessID(const std::string &text)
{
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    if (start == text.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max()
        || value < std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::filesystem::path FileRecordingStore::defaultRoot()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(QFile::encodeName(data).toStdString()) / "Kestio";
}

FileRecordingStore::FileRecordingStore(const std::filesystem::path &root)
    : m_recordings(root / "Recordings")
    , m_thumbnails(kThumbnailCostLimit)
{
    std::error_code ignored;
    std::filesystem::create_directories(m_recordings, ignored);
    sweepOrphans();
}

FileRecordingStore::~FileRecordingStore() = default;

bool FileRecordingStore::ownerIsLive(const std::filesystem::path &ownerFile)
{
    std::string text;
    try {
        text = files::readRegularFile(ownerFile, 64);
    } catch (const std::system_error &) {
        return false;
    }
    const auto pid = parseProcessID(text);
    // kill(0) and kill(-n) probe process groups and succeed, so they prove nothing.
    if (!pid || *pid <= 0) {
        return false;
    }
    return ::kill(*pid, 0) == 0 || errno == EPERM;
}

namespace {

// The take of a folder whose studio died: its movie as far as it was written, the evidence
// a commit under way had written, and the selection of its agent session.
bool keepAsInterrupted(const std::filesystem::path &path, int folder)
{
    FileRecordingStore::Footage footage;
    try {
        footage = FileRecordingStore::readFootage(path / kMovieName);
    } catch (const RecordingLibraryError &) {
        return false;
    }
    ::unlinkat(folder, kReserveName, 0); // the room the documents were promised
    TakeEvidence evidence;
    try {
        const EvidenceDocument document = decodeEvidence(readDocument(folder, kEvidenceName));
        if (document.version <= kDocumentVersion) {
            evidence = document.evidence;
        }
    } catch (...) {
    }
    evidence.wasInterrupted = true;
    std::optional<RecordingSelection> selection;
    try {
        selection = recordingSelectionFromJson(parseJson(readDocument(folder, kSessionName)));
    } catch (...) {
    }
    // Reserved when the take began; the movie's own date is when writing stopped.
    auto recordedAt = footage.recordedAt;
    struct stat st
    {};
    if (::fstatat(folder, kOwnerName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        recordedAt = documentDate(std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec)
                + std::chrono::nanoseconds(st.st_mtim.tv_nsec))));
    }
    try {
        files::writeAtomicallyAt(folder,
                                 kEvidenceName,
                                 encode(EvidenceDocument{kDocumentVersion, evidence}));
        files::writeAtomicallyAt(folder,
                                 kEditName,
                                 encode(EditDocument{kDocumentVersion,
                                                     std::nullopt,
                                                     recordedAt,
                                                     EditDecisions::standard()}));
        files::writeAtomicallyAt(
            folder,
            kHeaderName,
            encode(
                HeaderDocument{kDocumentVersion, recordedAt, footage.duration, selection, true}));
    } catch (...) {
        return false;
    }
    for (const char *marker : {kOwnerName, kSessionName, kCommittingName}) {
        ::unlinkat(folder, marker, 0);
    }
    return true;
}

// Whether the folder holds anything but the store's own markers.
bool holdsCapturedFiles(int folder)
{
    for (const FolderEntry &entry : listFolder(folder)) {
        const std::string &name = entry.name;
        if (name != kOwnerName && name != kSessionName && name != kCommittingName
            && name != kReserveName) {
            return true;
        }
    }
    return false;
}

} // namespace

void FileRecordingStore::sweepOrphans()
{
    UniqueFd recordings;
    std::vector<FolderEntry> entries;
    try {
        recordings = files::openDirectory(m_recordings);
        entries = listFolder(recordings.get());
    } catch (const std::system_error &) {
        return;
    }
    for (const FolderEntry &entry : entries) {
        if (entry.name.starts_with('.')) {
            if (RecordingID::fromFolderName(std::string_view(entry.name).substr(1))) {
                removeTree(recordings.get(), entry.name);
            }
            continue;
        }
        const auto id = RecordingID::fromFolderName(entry.name);
        if (!id || !entry.isDirectory) {
            continue;
        }
        UniqueFd folder;
        try {
            folder = files::openDirectoryNoFollowAt(recordings.get(), entry.name);
        } catch (const std::system_error &) {
            continue;
        }
        if (entryExists(folder.get(), kHeaderName)
            || ownerIsLive(m_recordings / entry.name / kOwnerName)) {
            continue;
        }
        // A studio that died mid-take leaves a movie playable to its last fragment.
        if (keepAsInterrupted(m_recordings / entry.name, folder.get())) {
            continue;
        }
        if (entryExists(folder.get(), kSessionName)) {
            try {
                writeMarker(recordings.get(), unfinishedMarkerName(*id));
            } catch (const std::system_error &) {
                continue;
            }
        }
        bool captured = true;
        try {
            captured = holdsCapturedFiles(folder.get());
        } catch (const std::system_error &) {
        }
        if (captured) {
            releaseRoom(m_recordings / entry.name);
            // Nothing captured is deleted: a failed move waits for the next start.
            moveToTrash(m_recordings / entry.name);
            continue;
        }
        removeTree(recordings.get(), entry.name);
    }
}

RecordingDraft FileRecordingStore::begin(const RecordingID &id,
                                         const std::optional<RecordingSelection> &sessionSelection)
{
    UniqueFd recordings;
    try {
        recordings = files::openDirectory(m_recordings);
    } catch (const std::system_error &) {
        failCannotSave();
    }
    if (entryExists(recordings.get(), unfinishedMarkerName(id))) {
        throw RecordingSessionError(RecordingSessionErrorCase::Unfinished);
    }
    const std::string name = id.folderName();
    try {
        // A folder named in lower case on this case-sensitive file system is the same
        // recording.
        if (entryNaming(recordings.get(), id)) {
            throw RecordingSessionError(RecordingSessionErrorCase::Conflict);
        }
        files::makePrivateFolderAt(recordings.get(), name);
    } catch (const std::system_error &e) {
        if (e.code() == std::errc::file_exists) {
            throw RecordingSessionError(RecordingSessionErrorCase::Conflict);
        }
        failCannotSave();
    }
    RecordingDraft draft{id,
                         documentDate(std::chrono::system_clock::now()),
                         m_recordings / name / kMovieName,
                         sessionSelection};
    try {
        const UniqueFd folder = files::openDirectoryNoFollowAt(recordings.get(), name);
        writeMarker(folder.get(), kOwnerName, std::to_string(::getpid()));
        if (sessionSelection) {
            // The selection, so a take cut short can still answer for its session.
            writeMarker(folder.get(), kSessionName, writeJson(toJson(*sessionSelection)));
        }
        reserveRoom(folder.get());
    } catch (const std::system_error &) {
        removeTree(recordings.get(), name);
        failCannotSave();
    }
    return draft;
}

std::optional<SavedRecordingSession> FileRecordingStore::savedSession(const RecordingID &id)
{
    UniqueFd recordings;
    try {
        recordings = files::openDirectory(m_recordings);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    if (entryExists(recordings.get(), unfinishedMarkerName(id))) {
        throw RecordingSessionError(RecordingSessionErrorCase::Unfinished);
    }
    std::optional<std::string> name;
    try {
        name = entryNaming(recordings.get(), id);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    if (!name) {
        return std::nullopt;
    }
    UniqueFd folder;
    try {
        folder = files::openDirectoryNoFollowAt(recordings.get(), *name);
    } catch (const std::system_error &) {
        throw RecordingSessionError(RecordingSessionErrorCase::Unfinished);
    }
    if (!entryExists(folder.get(), kHeaderName)) {
        throw RecordingSessionError(RecordingSessionErrorCase::Unfinished);
    }
    HeaderDocument header;
    try {
        const std::string text = readDocument(folder.get(), kHeaderName);
        if (const auto version = probeDocumentVersion(text);
            version && *version > kDocumentVersion) {
            throw RecordingLibraryError(RecordingLibraryErrorCase::UnsupportedVersion);
        }
        header = decodeHeader(text);
    } catch (const std::system_error &) {
        throw RecordingLibraryError(RecordingLibraryErrorCase::Unavailable);
    } catch (const JsonError &) {
        throw RecordingLibraryError(RecordingLibraryErrorCase::Unavailable);
    }
    if (!header.sessionSelection) {
        throw RecordingSessionError(RecordingSessionErrorCase::Conflict);
    }
    if (!entryExists(folder.get(), kMovieName)) {
        throw RecordingLibraryError(RecordingLibraryErrorCase::MissingFootage);
    }
    return SavedRecordingSession{*header.sessionSelection,
                                 header.duration,
                                 header.wasInterrupted.value_or(false)};
}

QCoro::Task<EditProject>
FileRecordingStore::commit(RecordingDraft draft, DemoTake take, EditDecisions edits)
{
    const std::string name = draft.id.folderName();
    const std::filesystem::path folderPath = m_recordings / name;
    const auto now = documentDate(std::chrono::system_clock::now());
    m_unfinishedCommits.insert(draft.id);
    try {
        const UniqueFd folder = files::openDirectoryNoFollow(folderPath);
        writeMarker(folder.get(), kCommittingName);
    } catch (const std::system_error &) {
        // Best effort: the note above still protects the movie within this process.
    }
    releaseRoom(folderPath);
    const RecordingSummary summary{draft.id, draft.startedAt, now, take.duration, std::nullopt};
    const TakeEvidence evidence = take.evidence();

    std::string evidenceText;
    try {
        // Every awaiter in this store is a named local: GCC 12 destroys a temporary awaiter
        // inside a co_await expression twice, and with it the lambda's captures.
        auto encoding = onThreadPool([evidence] {
            return encode(EvidenceDocument{kDocumentVersion, evidence});
        });
        evidenceText = co_await encoding;
    } catch (const JsonError &) {
        failCannotSave();
    }
    try {
        const UniqueFd folder = files::openDirectoryNoFollow(folderPath);
        files::writeAtomicallyAt(folder.get(), kEvidenceName, evidenceText);
        files::writeAtomicallyAt(folder.get(),
                                 kEditName,
                                 encode(EditDocument{kDocumentVersion, std::nullopt, now, edits}));
        files::writeAtomicallyAt(folder.get(),
                                 kHeaderName,
                                 encode(HeaderDocument{kDocumentVersion,
                                                       draft.startedAt,
                                                       take.duration,
                                                       draft.sessionSelection,
                                                       take.wasInterrupted}));
        ::unlinkat(folder.get(), kOwnerName, 0);
        ::unlinkat(folder.get(), kSessionName, 0);
        ::unlinkat(folder.get(), kCommittingName, 0);
    } catch (const std::system_error &) {
        failCannotSave();
    } catch (const JsonError &) {
        failCannotSave();
    }
    m_unfinishedCommits.erase(draft.id);
    co_return EditProject(summary,
                          DemoTake(folderPath / kMovieName, take.duration, evidence),
                          std::move(edits));
}

void FileRecordingStore::discard(const RecordingDraft &draft) noexcept
{
    const std::string name = draft.id.folderName();
    const auto folderOfSource = draft.source.parent_path().lexically_normal();
    const auto expected = (m_recordings / name).lexically_normal();
    if (folderOfSource != expected && folderOfSource != expected / "") {
        return;
    }
    try {
        const UniqueFd recordings = files::openDirectory(m_recordings);
        const UniqueFd folder = files::openDirectoryNoFollowAt(recordings.get(), name);
        if (entryExists(folder.get(), kHeaderName)) {
            return;
        }
        if (m_unfinishedCommits.count(draft.id) != 0
            || entryExists(folder.get(), kCommittingName)) {
            // The captured movie of an attempted commit is kept: a failed move leaves the
            // folder for the next start, which tries the Trash again.
            releaseRoom(m_recordings / name);
            if (moveToTrash(m_recordings / name)) {
                m_unfinishedCommits.erase(draft.id);
            }
            return;
        }
        removeTree(recordings.get(), name);
    } catch (...) {
        // Clean-up never fails; the next start's sweep finds what stays.
    }
}

} // namespace kestio
