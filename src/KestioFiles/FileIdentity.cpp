#include "KestioFiles/FileIdentity.h"

#include "KestioFiles/FileOperations.h"
#include "KestioFiles/UniqueFd.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio::files {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
// Deeper than any real tree; stops a walk on a file system whose ".." misbehaves.
constexpr int kMaximumDepth = 4096;

FileIdentity identityFrom(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

struct stat fstatChecked(int fd)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) {
        throwSystemError(errno, "fstat");
    }
    return st;
}

// O_PATH needs neither read nor search permission on the folder itself, so the walk also
// passes folders the user may not list.
UniqueFd openPathAt(int directory, const char *name)
{
    const int fd = ::openat(directory, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throwSystemError(errno, "open");
    }
    return UniqueFd(fd);
}

} // namespace

FileIdentity identityOf(int fd)
{
    return identityFrom(fstatChecked(fd));
}

FileIdentity identityOf(const std::filesystem::path &path)
{
    struct stat st
    {};
    if (::stat(path.c_str(), &st) != 0) {
        throwSystemError(errno, "stat");
    }
    return identityFrom(st);
}

std::optional<FileIdentity> lookupAt(int directory, const std::string &name)
{
    struct stat st
    {};
    if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwSystemError(errno, "fstatat");
    }
    return identityFrom(st);
}

std::optional<std::filesystem::path> currentPath(int directory)
{
    const std::string link = "/proc/self/fd/" + std::to_string(directory);
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length;
    for (;;) {
        length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            throwSystemError(errno, "readlink");
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::string_view path(buffer.data(), static_cast<std::size_t>(length));
    // Sockets, pipes and folders outside our root show as something else than a path.
    if (path.empty() || path.front() != '/') {
        throwSystemError(ENOENT, "readlink");
    }
    if (path.ends_with(kDeletedSuffix)) {
        // The suffix alone is ambiguous: a live folder can be named so. A removed one has no
        // links left.
        if (fstatChecked(directory).st_nlink == 0) {
            return std::nullopt;
        }
    }
    return std::filesystem::path(std::string(path));
}

Containment containment(int directory, const FileIdentity &root)
{
    UniqueFd current = openPathAt(directory, ".");
    FileIdentity here = identityOf(current.get());
    for (int depth = 0; depth < kMaximumDepth; ++depth) {
        if (here == root) {
            return depth == 0 ? Containment::Same : Containment::Inside;
        }
        UniqueFd parent = openPathAt(current.get(), "..");
        const FileIdentity above = identityOf(parent.get());
        if (above == here) {
            // ".." of the root is the root itself.
            return Containment::Outside;
        }
        current = std::move(parent);
        here = above;
    }
    throwSystemError(ELOOP, "containment");
}

} // namespace kestio::files
