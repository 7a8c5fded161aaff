#include "KestioFiles/FolderOperations.h"

#include "KestioFiles/FileOperations.h"
#include "KestioFiles/RenameSeam.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio::files {

namespace {

UniqueFd openFolder(int directory, const char *name)
{
    int fd;
    do {
        fd = ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throwSystemError(errno, "open");
    }
    return UniqueFd(fd);
}

} // namespace

UniqueFd openDirectoryNoFollow(const std::filesystem::path &path)
{
    return openFolder(AT_FDCWD, path.c_str());
}

UniqueFd openDirectoryNoFollowAt(int directory, const std::string &name)
{
    return openFolder(directory, name.c_str());
}

void makePrivateFolderAt(int directory, const std::string &name)
{
    if (::mkdirat(directory, name.c_str(), 0700) != 0) {
        throwSystemError(errno, "mkdir");
    }
    // The umask can only take bits away from 0700, but a default ACL could add some back.
    if (::fchmodat(directory, name.c_str(), 0700, 0) != 0) {
        throwSystemError(errno, "chmod");
    }
}

void moveFolderExclusiveAt(int fromDirectory,
                           const std::string &fromName,
                           int toDirectory,
                           const std::string &toName)
{
    if (detail::renameNoReplace(fromDirectory, fromName, toDirectory, toName)) {
        return;
    }
    // Claim the name with an exclusive mkdir; a plain rename then replaces only that empty
    // folder, and fails with ENOTEMPTY should anyone fill it meanwhile.
    makePrivateFolderAt(toDirectory, toName);
    if (::renameat(fromDirectory, fromName.c_str(), toDirectory, toName.c_str()) != 0) {
        const int renameError = errno;
        ::unlinkat(toDirectory, toName.c_str(), AT_REMOVEDIR);
        throwSystemError(renameError, "rename");
    }
}

void exchangeAt(int firstDirectory,
                const std::string &firstName,
                int secondDirectory,
                const std::string &secondName)
{
    if (detail::callRenameat2(firstDirectory,
                              firstName.c_str(),
                              secondDirectory,
                              secondName.c_str(),
                              RENAME_EXCHANGE)
        != 0) {
        throwSystemError(errno, "rename");
    }
}

unsigned long long copyFileContents(int from, int to)
{
    unsigned long long total = 0;
    bool kernelCopy = true;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (copied > 0) {
                total += static_cast<unsigned long long>(copied);
                continue;
            }
            if (copied == 0) {
                return total;
            }
            if (errno == EINTR) {
                continue;
            }
            // Before any byte was copied these mean "not between these two files"; the
            // offsets are unchanged, so the plain loop carries on from the same place.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                || errno == EBADF || errno == ETXTBSY) {
                kernelCopy = false;
                continue;
            }
            throwSystemError(errno, "copy_file_range");
        }
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(errno, "read");
        }
        if (got == 0) {
            return total;
        }
        writeAll(to, buffer.data(), static_cast<std::size_t>(got));
        total += static_cast<unsigned long long>(got);
    }
}

bool lockExclusive(int fd, bool wait)
{
    const int operation = LOCK_EX | (wait ? 0 : LOCK_NB);
    for (;;) {
        if (::flock(fd, operation) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (!wait && errno == EWOULDBLOCK) {
            return false;
        }
        throwSystemError(errno, "flock");
    }
}

} // namespace kestio::files
