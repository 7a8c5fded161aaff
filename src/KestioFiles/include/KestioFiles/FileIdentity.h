#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Which file a descriptor or a path names, and where a held folder is now. Free functions
// and a value; any thread. Failing system calls throw std::system_error with the errno
// value in std::generic_category().
namespace kestio::files {

// A file by device and inode number: two names denote the same file exactly when these
// agree, whatever links or bind mounts led to them.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

FileIdentity identityOf(int fd);
// Follows symbolic links, as stat does.
FileIdentity identityOf(const std::filesystem::path &path);
// The name inside a held folder without following a final symbolic link; std::nullopt
// when nothing has that name (ENOENT), so a dangling link counts as existing.
std::optional<FileIdentity> lookupAt(int directory, const std::string &name);

// The current absolute path of a held directory, read back from /proc/self/fd/N; it follows
// renames of the folder and of its parents. std::nullopt when the folder has been removed
// (the kernel shows it as "<path> (deleted)"; a folder that is really named so but still
// exists keeps its name). Throws when the path cannot be read at all.
std::optional<std::filesystem::path> currentPath(int directory);

enum class Containment {
    // The held folder is the root itself.
    Same,
    // The root is one of the held folder's ancestors.
    Inside,
    Outside,
};

// Where a held folder lies relative to a root folder, decided by walking ".." up from the
// descriptor to the file system's root and comparing device and inode numbers. Unlike a
// string test it is not fooled by "/x/Kestio2" beside "/x/Kestio", by symbolic links, or by
// a bind mount of the root elsewhere.
Containment containment(int directory, const FileIdentity &root);

} // namespace kestio::files
