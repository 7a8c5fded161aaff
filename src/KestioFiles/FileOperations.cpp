#include "KestioFiles/FileOperations.h"

#include "KestioFiles/FileIdentity.h"
#include "KestioFiles/RenameSeam.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio::files {

namespace {

detail::Renameat2Function g_renameat2 = nullptr;
detail::PublishHook g_beforePublishLink = nullptr;
bool g_unnamedRefused = false;

UniqueFd openChecked(int directory, const char *name, int flags, unsigned mode, const char *what)
{
    int fd;
    do {
        fd = ::openat(directory, name, flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throwSystemError(errno, what);
    }
    return UniqueFd(fd);
}

void syncChecked(int fd, const char *what)
{
    if (::fsync(fd) != 0) {
        throwSystemError(errno, what);
    }
}

// A name no other writer picks by chance; the folder's O_EXCL create settles collisions.
std::string temporaryNameFor(const std::string &name)
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(generator()));
    return "." + name + "." + hex.data() + ".tmp";
}

std::filesystem::path parentOrDot(const std::filesystem::path &path)
{
    const auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

UniqueFd openRegular(int directory, const char *name, bool followLinks)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    UniqueFd fd = openChecked(directory, name, flags, 0, "open");
    struct stat st
    {};
    if (::fstat(fd.get(), &st) != 0) {
        throwSystemError(errno, "fstat");
    }
    if (S_ISDIR(st.st_mode)) {
        throwSystemError(EISDIR, "open");
    }
    if (!S_ISREG(st.st_mode)) {
        throwSystemError(EINVAL, "open");
    }
    // Back to blocking reads: O_NONBLOCK was only there to keep a FIFO from hanging open().
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        throwSystemError(errno, "fcntl");
    }
    return fd;
}

} // namespace

void throwSystemError(int error, const char *operation)
{
    throw std::system_error(error, std::generic_category(), operation);
}

std::string causeOf(int error, const char *operation)
{
    const char *name = ::strerrorname_np(error);
    std::string text = name != nullptr ? name : "E" + std::to_string(error);
    text += ": ";
    if (operation != nullptr && *operation != '\0') {
        text += operation;
        text += ": ";
    }
    text += std::generic_category().message(error);
    return text;
}

std::string causeOf(const std::system_error &error)
{
    // what() is "<operation>: <message>"; keep the operation.
    const std::string what = error.what();
    const std::string message = error.code().message();
    std::string operation;
    if (what.size() > message.size() + 2 && what.ends_with(": " + message)) {
        operation = what.substr(0, what.size() - message.size() - 2);
    }
    return causeOf(error.code().value(), operation.c_str());
}

UniqueFd openDirectory(const std::filesystem::path &path)
{
    return openChecked(AT_FDCWD,
                       path.c_str(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                       0,
                       "open directory");
}

UniqueFd openDirectoryAt(int directory, const std::string &name)
{
    return openChecked(directory,
                       name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                       0,
                       "open directory");
}

UniqueFd createExclusive(const std::filesystem::path &path, unsigned mode)
{
    return openChecked(AT_FDCWD,
                       path.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       mode,
                       "create");
}

UniqueFd createExclusiveAt(int directory, const std::string &name, unsigned mode)
{
    return openChecked(directory,
                       name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       mode,
                       "create");
}

void writeAll(int fd, const void *bytes, std::size_t size)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, p, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(errno, "write");
        }
        if (written == 0) {
            throwSystemError(EIO, "write");
        }
        p += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    const UniqueFd directory = openDirectory(parentOrDot(path));
    writeAtomicallyAt(directory.get(), path.filename().string(), bytes);
}

void writeAtomicallyAt(int directory, const std::string &name, std::string_view bytes)
{
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryNameFor(name);
        try {
            fd = createExclusiveAt(directory, temporary, 0666);
            break;
        } catch (const std::system_error &e) {
            if (e.code() != std::errc::file_exists || attempt == 7) {
                throw;
            }
        }
    }
    try {
        writeAll(fd.get(), bytes);
        syncChecked(fd.get(), "fsync");
        const int closed = ::close(fd.release());
        if (closed != 0 && errno != EINTR) {
            throwSystemError(errno, "close");
        }
        if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
            throwSystemError(errno, "rename");
        }
    } catch (...) {
        ::unlinkat(directory, temporary.c_str(), 0);
        throw;
    }
    // The rename is only durable once the folder's entry is on disk.
    syncChecked(directory, "fsync directory");
}

void renameExclusiveAt(int fromDirectory,
                       const std::string &fromName,
                       int toDirectory,
                       const std::string &toName)
{
    if (detail::renameNoReplace(fromDirectory, fromName, toDirectory, toName)) {
        return;
    }
    // A hard link never replaces an existing name either.
    if (::linkat(fromDirectory, fromName.c_str(), toDirectory, toName.c_str(), 0) != 0) {
        throwSystemError(errno, "link");
    }
    ::unlinkat(fromDirectory, fromName.c_str(), 0);
}

namespace {

void requireNamedAs(int directory, const std::string &name, const FileIdentity &identity)
{
    const std::optional<FileIdentity> named = lookupAt(directory, name);
    if (!named || *named != identity) {
        throwSystemError(ESTALE, "publish");
    }
}

} // namespace

void publishExclusiveAt(int fd,
                        int directory,
                        const std::string &temporaryName,
                        const std::string &name)
{
    const FileIdentity identity = identityOf(fd);
    requireNamedAs(directory, temporaryName, identity);
    if (g_beforePublishLink != nullptr) {
        g_beforePublishLink();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        const std::optional<FileIdentity> named = lookupAt(directory, temporaryName);
        if (named && *named == identity) {
            ::unlinkat(directory, temporaryName.c_str(), 0);
        }
        return;
    }
    const int error = errno;
    // No hard links on this file system (or no /proc): check the name once more and rename.
    if (error != EPERM && error != EOPNOTSUPP && error != ENOENT && error != EMLINK) {
        throwSystemError(error, "link");
    }
    requireNamedAs(directory, temporaryName, identity);
    renameExclusiveAt(directory, temporaryName, directory, name);
}

std::optional<UniqueFd> createUnnamedAt(int directory, unsigned mode)
{
    if (g_unnamedRefused) {
        return std::nullopt;
    }
    int fd;
    do {
        fd = ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return std::nullopt;
        }
        throwSystemError(errno, "create");
    }
    return UniqueFd(fd);
}

void linkUnnamedAt(int fd, int directory, const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return;
    }
    const int error = errno;
    // Without /proc the descriptor itself is linked, which needs CAP_DAC_READ_SEARCH.
    if (error != ENOENT || ::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) != 0) {
        throwSystemError(error == ENOENT ? errno : error, "link");
    }
}

void removeAt(int directory, const std::string &name)
{
    if (::unlinkat(directory, name.c_str(), 0) != 0) {
        throwSystemError(errno, "unlink");
    }
}

UniqueFd openRegularFile(const std::filesystem::path &path, bool followLinks)
{
    return openRegular(AT_FDCWD, path.c_str(), followLinks);
}

UniqueFd openRegularFileAt(int directory, const std::string &name, bool followLinks)
{
    return openRegular(directory, name.c_str(), followLinks);
}

std::string readRegularFile(const std::filesystem::path &path, std::size_t maxBytes)
{
    const UniqueFd fd = openRegularFile(path);
    return readAll(fd.get(), maxBytes);
}

std::string readAll(int fd, std::size_t maxBytes)
{
    struct stat st
    {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        throwSystemError(EFBIG, "read");
    }
    std::string content;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(errno, "read");
        }
        if (got == 0) {
            return content;
        }
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            throwSystemError(EFBIG, "read");
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

namespace detail {

void setRenameat2ForTesting(Renameat2Function function)
{
    g_renameat2 = function;
}

int callRenameat2(int from, const char *fromName, int to, const char *toName, unsigned flags)
{
    if (g_renameat2 != nullptr) {
        return g_renameat2(from, fromName, to, toName, flags);
    }
    return ::renameat2(from, fromName, to, toName, flags);
}

bool renameNoReplace(int fromDirectory,
                     const std::string &fromName,
                     int toDirectory,
                     const std::string &toName)
{
    if (callRenameat2(fromDirectory,
                      fromName.c_str(),
                      toDirectory,
                      toName.c_str(),
                      RENAME_NOREPLACE)
        == 0) {
        return true;
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
        throwSystemError(error, "rename");
    }
    return false;
}

void setBeforePublishLinkForTesting(PublishHook hook)
{
    g_beforePublishLink = hook;
}

void setUnnamedFilesRefusedForTesting(bool refused)
{
    g_unnamedRefused = refused;
}

} // namespace detail

} // namespace kestio::files
