#pragma once

#include "KestioFiles/UniqueFd.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The file primitives every module that writes or checks files goes through. Each
// operation works on real descriptors and reports a failing system call by throwing
// std::system_error whose code is the errno value in std::generic_category(), so callers
// test it with `e.code() == std::errc::file_exists` and map it to their own failure.
// Names taken "At" a directory are single path components resolved relative to a held
// directory descriptor, never through a path string. Free functions; any thread.
namespace kestio::files {

// Throws std::system_error for `error` (an errno value) with the operation's name.
[[noreturn]] void throwSystemError(int error, const char *operation);

// The cause of a failed system call for a failure's detail: the errno name first, as
// "ENOSPC: create: No space left on device".
std::string causeOf(const std::system_error &error);
std::string causeOf(int error, const char *operation);

// O_RDONLY | O_DIRECTORY | O_CLOEXEC.
UniqueFd openDirectory(const std::filesystem::path &path);
UniqueFd openDirectoryAt(int directory, const std::string &name);

// Creates a new file for writing; fails with EEXIST when anything, even a dangling
// symbolic link, has the name. The mode is filtered by the umask as usual.
UniqueFd createExclusive(const std::filesystem::path &path, unsigned mode = 0666);
UniqueFd createExclusiveAt(int directory, const std::string &name, unsigned mode = 0666);

// Writes every byte, resuming after short writes and EINTR.
void writeAll(int fd, const void *bytes, std::size_t size);
inline void writeAll(int fd, std::string_view bytes)
{
    writeAll(fd, bytes.data(), bytes.size());
}

// Replaces (or creates) a document so that a reader sees the old or the new bytes, never a
// mixture: a temporary file made with O_CREAT | O_EXCL and mode 0666 (so the document gets
// the default permissions, unlike a mkstemp file) in the same folder, fsync, rename over
// the name, fsync of the folder. The temporary file is removed when anything fails.
void writeAtomically(const std::filesystem::path &path, std::string_view bytes);
void writeAtomicallyAt(int directory, const std::string &name, std::string_view bytes);

// Renames without ever replacing: EEXIST when the target name exists. Uses
// renameat2(RENAME_NOREPLACE); where the file system lacks it (EINVAL, or ENOSYS), links the
// file under the new name (which is exclusive too) and unlinks the old name. When only that
// last unlink fails the file is published all the same and the old name stays as a second
// link.
void renameExclusiveAt(int fromDirectory,
                       const std::string &fromName,
                       int toDirectory,
                       const std::string &toName);

// Publishes exactly the file open as `fd` under `name` in a held folder, never replacing
// anything (EEXIST when the name exists). The file must still be named `temporaryName`
// there (ESTALE otherwise: someone swapped it). The descriptor's own inode is linked
// (linkat of /proc/self/fd/N with AT_SYMLINK_FOLLOW), so a swap of the temporary name
// after that check still cannot publish another file; the temporary name is then removed
// only while it names that inode. Where the file system has no hard links, the temporary
// name's identity is checked again right before an exclusive rename.
void publishExclusiveAt(int fd,
                        int directory,
                        const std::string &temporaryName,
                        const std::string &name);

// Creates a file without a name in a held folder (O_TMPFILE): until it is linked, a crash
// leaves nothing behind. Empty where the file system refuses unnamed files (EOPNOTSUPP,
// EISDIR, EINVAL); any other failure throws (ENOSPC, EDQUOT, ...). The mode is filtered by
// the umask as usual.
std::optional<UniqueFd> createUnnamedAt(int directory, unsigned mode = 0666);

// Gives the unnamed file open as `fd` the name `name` in the folder it was made in, never
// replacing anything (EEXIST when the name exists).
void linkUnnamedAt(int fd, int directory, const std::string &name);

// Removes a file by name relative to a held folder; a failure is reported.
void removeAt(int directory, const std::string &name);

// Opens an existing regular file for reading, then checks it with fstat instead of checking
// the path first: O_NONBLOCK keeps a FIFO from blocking the open, and anything that is not a
// regular file fails with EINVAL (a directory with EISDIR). O_NOFOLLOW is added on request.
UniqueFd openRegularFile(const std::filesystem::path &path, bool followLinks = true);
UniqueFd openRegularFileAt(int directory, const std::string &name, bool followLinks = true);

// The whole content of a regular file opened as above; EFBIG when it exceeds maxBytes,
// found from its size before anything is read when it is larger already.
std::string readRegularFile(const std::filesystem::path &path, std::size_t maxBytes);
std::string readAll(int fd, std::size_t maxBytes);

} // namespace kestio::files
