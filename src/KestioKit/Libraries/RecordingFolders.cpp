#include "RecordingFolders.h"

#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio::detail {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

} // namespace

std::string unfinishedMarkerName(const RecordingID &id)
{
    return ".unfinished-" + id.folderName();
}

std::vector<FolderEntry> listFolder(int directory)
{
    const int own = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        files::throwSystemError(errno, "dup");
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(own));
    if (!dir) {
        const int error = errno;
        ::close(own);
        files::throwSystemError(error, "opendir");
    }
    ::rewinddir(dir.get());
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                files::throwSystemError(errno, "readdir");
            }
            return entries;
        }
        const std::string name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st
            {};
            isDirectory = ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                          && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, isDirectory});
    }
}

std::optional<std::string> entryNaming(int recordings, const RecordingID &id)
{
    const std::string upper = id.folderName();
    if (entryExists(recordings, upper)) {
        return upper;
    }
    for (const FolderEntry &entry : listFolder(recordings)) {
        if (RecordingID::fromFolderName(entry.name) == id) {
            return entry.name;
        }
    }
    return std::nullopt;
}

bool entryExists(int directory, const std::string &name)
{
    struct stat st
    {};
    return ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool pathExists(int directory, const std::string &name)
{
    struct stat st
    {};
    return ::fstatat(directory, name.c_str(), &st, 0) == 0;
}

std::string readDocument(int directory, const std::string &name)
{
    const UniqueFd fd = files::openRegularFileAt(directory, name);
    return files::readAll(fd.get(), kDocumentByteLimit);
}

void writeMarker(int directory, const std::string &name, const std::string &bytes)
{
    int fd;
    do {
        fd = ::openat(directory,
                      name.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        files::throwSystemError(errno, "create marker");
    }
    UniqueFd owned(fd);
    files::writeAll(owned.get(), bytes);
    if (::close(owned.release()) != 0 && errno != EINTR) {
        files::throwSystemError(errno, "close marker");
    }
}

bool removeTree(int directory, const std::string &name) noexcept
{
    try {
        if (::unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT) {
            return true;
        }
        if (errno != EISDIR && errno != EPERM) {
            return false;
        }
        // A folder: opened without following a link, emptied, then removed.
        UniqueFd folder = files::openDirectoryNoFollowAt(directory, name);
        bool emptied = true;
        for (const FolderEntry &entry : listFolder(folder.get())) {
            emptied = removeTree(folder.get(), entry.name) && emptied;
        }
        return emptied && ::unlinkat(directory, name.c_str(), AT_REMOVEDIR) == 0;
    } catch (...) {
        return false;
    }
}

void reserveRoom(int folder) noexcept
{
    const int fd = ::openat(folder,
                            kReserveName,
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                            0600);
    if (fd < 0) {
        return;
    }
    const UniqueFd reserve(fd);
    if (::posix_fallocate(reserve.get(), 0, kReserveBytes) != 0) {
        ::unlinkat(folder, kReserveName, 0);
    }
}

void releaseRoom(const std::filesystem::path &folder) noexcept
{
    ::unlink((folder / kReserveName).c_str());
}

namespace {

bool isTrashInfo(const QByteArray &text)
{
    return text.startsWith("[Trash Info]\nPath=") && text.contains("\nDeletionDate=")
           && text.endsWith('\n');
}

// Qt writes the info file without checking the write: on a full disk it stays empty, and no
// file manager can put the item back. Such an entry is written again, or taken back out.
bool ensureTrashInfo(const QString &original, const QString &inTrash) noexcept
{
    try {
        const QFileInfo trashed(inTrash);
        const QString infoPath = trashed.dir().absoluteFilePath(
            QStringLiteral("../info/") + trashed.fileName() + QStringLiteral(".trashinfo"));
        QFile current(infoPath);
        if (current.open(QIODevice::ReadOnly) && isTrashInfo(current.read(4096))) {
            return true;
        }
        current.close();
        const QByteArray text =
            QByteArray("[Trash Info]\nPath=") + QUrl::toPercentEncoding(original, "/")
            + QByteArray("\nDeletionDate=")
            + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + QByteArray("\n");
        const std::string dir = QFile::encodeName(QFileInfo(infoPath).absolutePath()).toStdString();
        const UniqueFd info = files::openDirectory(dir);
        files::writeAtomicallyAt(
            info.get(),
            QFile::encodeName(QFileInfo(infoPath).fileName()).toStdString(),
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        return true;
    } catch (...) {
    }
    // Back where it was: an item in the Trash that cannot be restored is as good as lost.
    if (::rename(QFile::encodeName(inTrash).constData(), QFile::encodeName(original).constData())
        == 0) {
        const QFileInfo trashed(inTrash);
        QFile::remove(trashed.dir().absoluteFilePath(QStringLiteral("../info/") + trashed.fileName()
                                                     + QStringLiteral(".trashinfo")));
    }
    return false;
}

} // namespace

bool moveToTrash(const std::filesystem::path &path) noexcept
{
    try {
        const QString original = QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
        QString inTrash;
        if (!QFile::moveToTrash(original, &inTrash)) {
            return false;
        }
        return ensureTrashInfo(original, inTrash);
    } catch (...) {
        return false;
    }
}

} // namespace kestio::detail
