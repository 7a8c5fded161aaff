#pragma once

#include "KestioFiles/UniqueFd.h"

#include <filesystem>
#include <string>

// Folder primitives shared by the recording store, the music library, the project commands
// and the installer. Like FileOperations.h: failing system calls throw std::system_error in
// std::generic_category(); names taken "At" a held folder are single path components.
// Free functions; any thread.
namespace kestio::files {

// O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC: a symbolic link at the name fails with
// ELOOP (or ENOTDIR) instead of being followed.
UniqueFd openDirectoryNoFollow(const std::filesystem::path &path);
UniqueFd openDirectoryNoFollowAt(int directory, const std::string &name);

// Creates a folder whose mode is exactly 0700 whatever the umask (mkdir, then chmod);
// EEXIST when anything has the name.
void makePrivateFolderAt(int directory, const std::string &name);

// Moves a folder to a name that must not exist, never replacing anything. Uses
// renameat2(RENAME_NOREPLACE); where the file system refuses the flag (EINVAL, ENOSYS) it
// makes the target exclusively (0700) and renames over that empty folder. EEXIST or
// ENOTEMPTY means the name was taken.
void moveFolderExclusiveAt(int fromDirectory,
                           const std::string &fromName,
                           int toDirectory,
                           const std::string &toName);

// Swaps two existing names atomically (renameat2(RENAME_EXCHANGE)).
void exchangeAt(int firstDirectory,
                const std::string &firstName,
                int secondDirectory,
                const std::string &secondName);

// Copies everything from the current offset of `from` to the end into `to`, with
// copy_file_range where the kernel can and read/write where it cannot (another file
// system type, a pipe). Resumes after short copies and EINTR; returns the bytes copied.
unsigned long long copyFileContents(int from, int to);

// flock(LOCK_EX), retried on EINTR. With wait == false, returns false at once when another
// open file description holds the lock.
bool lockExclusive(int fd, bool wait = true);

} // namespace kestio::files
