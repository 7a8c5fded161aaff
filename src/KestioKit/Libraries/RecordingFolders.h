#pragma once

#include <KestioApplication/RecordingID.h>
#include <KestioDomain/Json.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Directory work of the recording store on held folder descriptors: listing, finding a
// recording's folder in either letter case, reading documents, direct markers, removal
// that never follows a link, and the Trash. Private to the store; any thread. Unless
// noted, failures throw std::system_error as the file primitives do.
namespace kestio::detail {

inline constexpr const char *kHeaderName = "recording.json";
inline constexpr const char *kEditName = "edit.json";
inline constexpr const char *kEvidenceName = "evidence.json";
inline constexpr const char *kMovieName = "source.mp4";
inline constexpr const char *kOwnerName = ".owner";
inline constexpr const char *kSessionName = ".session";
// Written before a commit starts writing: the folder holds a captured movie that must not
// be deleted outright if the commit never completes.
inline constexpr const char *kCommittingName = ".committing";
// Room kept for the documents from the start of a take, so a disk that fills while
// recording still has space to save it; given back just before they are written.
inline constexpr const char *kReserveName = ".reserve";
inline constexpr long kReserveBytes = 8 * 1024 * 1024;

// Documents are small (an hour's evidence is about 25 MB); anything larger is refused by its
// size before a byte is read, so a huge file cannot take gigabytes to parse.
inline constexpr std::size_t kDocumentByteLimit = kDocumentFileMaxBytes;

std::string unfinishedMarkerName(const RecordingID &id);

struct FolderEntry
{
    std::string name;
    // By lstat: a symbolic link to a folder is no folder.
    bool isDirectory = false;
};

// Every entry but "." and "..", hidden ones included, in the order the folder gives them.
std::vector<FolderEntry> listFolder(int directory);

// The name of the entry that names the identifier: the upper-case name when it exists,
// else the first entry whose name parses to it. None when nothing names it.
std::optional<std::string> entryNaming(int recordings, const RecordingID &id);

// Whether anything has the name, without following a final link; a failing lookup other
// than ENOENT counts as existing.
bool entryExists(int directory, const std::string &name);
// Whether the name leads to something, links followed.
bool pathExists(int directory, const std::string &name);

// The whole regular file (O_NONBLOCK open, then fstat), at most kDocumentByteLimit bytes.
std::string readDocument(int directory, const std::string &name);

// Creates or truncates a marker and writes its bytes directly; a link at the name fails.
void writeMarker(int directory, const std::string &name, const std::string &bytes = {});

// Removes an entry and everything below it, never following a link (a link is removed
// itself). False when anything stays.
bool removeTree(int directory, const std::string &name) noexcept;

// Best effort: a reserve that cannot be made leaves the take as it was.
void reserveRoom(int folder) noexcept;
void releaseRoom(const std::filesystem::path &folder) noexcept;

// QFile::moveToTrash of a folder with an info file that restores it; false when it did not
// move.
bool moveToTrash(const std::filesystem::path &path) noexcept;

} // namespace kestio::detail
