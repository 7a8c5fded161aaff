#include "KestioAppCore/StudioLock.h"

#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>

#include <cerrno>

#include <fcntl.h>

namespace kestio {

std::optional<StudioLock> StudioLock::acquire(const std::filesystem::path &libraryRoot)
{
    std::filesystem::create_directories(libraryRoot);
    const UniqueFd root = files::openDirectory(libraryRoot);
    int fd;
    do {
        fd = ::openat(root.get(),
                      kFileName,
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                      0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        files::throwSystemError(errno, "open");
    }
    UniqueFd lock(fd);
    if (!files::lockExclusive(lock.get(), false)) {
        return std::nullopt;
    }
    return StudioLock(std::move(lock));
}

} // namespace kestio
