#include "KestioLibraries/FileMusicLibrary.h"

#include "KestioLibraries/BackgroundMusicFile.h"

#include <KestioApplication/LocalizedCompare.h>
#include <KestioApplication/MusicLibraryError.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {

namespace {

constexpr const char *kFinderFile = ".DS_Store";

// The entry names of a held folder, "." and ".." left out, in the order listed.
std::vector<std::string> entryNames(int folder)
{
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        files::throwSystemError(errno, "fcntl");
    }
    DIR *listing = ::fdopendir(copy);
    if (listing == nullptr) {
        const int error = errno;
        ::close(copy);
        files::throwSystemError(error, "fdopendir");
    }
    ::rewinddir(listing);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
        files::throwSystemError(error, "readdir");
    }
    return names;
}

// lstat tests: a symbolic link is neither a regular file nor a directory.
bool isRegularFile(int folder, const std::string &name)
{
    struct stat status
    {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
           && S_ISREG(status.st_mode);
}

std::optional<UniqueFd> openIfDirectory(int folder, const std::string &name)
{
    try {
        return files::openDirectoryNoFollowAt(folder, name);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

// The title without surrounding white space (Unicode's, line breaks included), or none when
// it is empty or could name another path.
std::optional<std::string> acceptedTitle(const std::string &title)
{
    const std::string trimmed =
        QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))
            .trimmed()
            .toStdString();
    if (trimmed.empty() || trimmed == "." || trimmed == ".." || trimmed == kFinderFile
        || trimmed.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
        return std::nullopt;
    }
    return trimmed;
}

[[noreturn]] void fail(MusicLibraryErrorCase kind)
{
    throw MusicLibraryError(kind);
}

} // namespace

FileMusicLibrary::FileMusicLibrary(const std::filesystem::path &root)
    : m_music(root / "Music")
{}

void FileMusicLibrary::prepare() const
{
    std::filesystem::create_directories(m_music);
}

std::optional<std::string> FileMusicLibrary::storedTrack(int folder)
{
    std::vector<std::string> names;
    try {
        names = entryNames(folder);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    std::erase(names, kFinderFile);
    if (names.size() != 1 || !isRegularFile(folder, names.front())) {
        return std::nullopt;
    }
    return names.front();
}

std::optional<FileMusicLibrary::TrackFolder> FileMusicLibrary::trackFolder(const Uuid &id) const
{
    UniqueFd musicFolder;
    try {
        musicFolder = files::openDirectory(m_music);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    const std::string upper = id.text();
    if (std::optional<UniqueFd> folder = openIfDirectory(musicFolder.get(), upper)) {
        return TrackFolder{upper, std::move(*folder)};
    }
    std::vector<std::string> names;
    try {
        names = entryNames(musicFolder.get());
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (name.starts_with('.') || Uuid::parse(name) != id) {
            continue;
        }
        if (std::optional<UniqueFd> folder = openIfDirectory(musicFolder.get(), name)) {
            return TrackFolder{name, std::move(*folder)};
        }
    }
    return std::nullopt;
}

QCoro::Task<std::vector<MusicLibraryTrack>> FileMusicLibrary::tracks()
{
    prepare();
    const UniqueFd musicFolder = files::openDirectory(m_music);
    struct Listed
    {
        MusicLibraryTrack track;
        std::string name;
        std::string idText;
    };
    std::vector<Listed> listed;
    for (const std::string &folderName : entryNames(musicFolder.get())) {
        if (folderName.starts_with('.')) {
            continue;
        }
        const std::optional<Uuid> id = Uuid::parse(folderName);
        if (!id) {
            continue;
        }
        const std::optional<UniqueFd> folder = openIfDirectory(musicFolder.get(), folderName);
        if (!folder) {
            continue;
        }
        const std::optional<std::string> file = storedTrack(folder->get());
        if (!file) {
            continue;
        }
        MusicLibraryTrack track{*id, m_music / folderName / *file};
        std::string name = track.name();
        listed.push_back({std::move(track), std::move(name), id->text()});
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        if (const int order = localizedStandardCompare(a.name, b.name); order != 0) {
            return order < 0;
        }
        return a.idText < b.idText;
    });
    std::vector<MusicLibraryTrack> result;
    result.reserve(listed.size());
    for (Listed &entry : listed) {
        result.push_back(std::move(entry.track));
    }
    co_return result;
}

QCoro::Task<MusicLibraryTrack> FileMusicLibrary::importTrack(std::filesystem::path from)
{
    if (from.filename() == kFinderFile) {
        fail(MusicLibraryErrorCase::InvalidName);
    }
    prepare();
    const UniqueFd musicFolder = files::openDirectory(m_music);
    const std::string staging = "." + Uuid::random().text();
    files::makePrivateFolderAt(musicFolder.get(), staging);
    struct RemoveStaging
    {
        std::filesystem::path path;
        ~RemoveStaging()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeStaging{m_music / staging};

    const Uuid id = Uuid::random();
    const std::filesystem::path copied =
        co_await BackgroundMusicFile::copy(std::move(from), removeStaging.path / id.text());
    const UniqueFd stagingFolder = files::openDirectoryNoFollowAt(musicFolder.get(), staging);
    files::moveFolderExclusiveAt(stagingFolder.get(), id.text(), musicFolder.get(), id.text());
    co_return MusicLibraryTrack{id, m_music / id.text() / copied.filename()};
}

QCoro::Task<void> FileMusicLibrary::rename(Uuid id, std::string title)
{
    const std::optional<TrackFolder> track = trackFolder(id);
    if (!track) {
        fail(MusicLibraryErrorCase::Unavailable);
    }
    const int folder = track->folder.get();
    const std::optional<std::string> file = storedTrack(folder);
    if (!file) {
        fail(MusicLibraryErrorCase::IrregularFile);
    }
    const std::optional<std::string> accepted = acceptedTitle(title);
    if (!accepted) {
        fail(MusicLibraryErrorCase::InvalidName);
    }
    const std::string newName = *accepted + std::filesystem::path(*file).extension().string();
    if (newName == *file) {
        co_return;
    }
    try {
        files::renameExclusiveAt(folder, *file, folder, newName);
    } catch (const std::system_error &error) {
        const int number = error.code().category() == std::generic_category()
                                   || error.code().category() == std::system_category()
                               ? error.code().value()
                               : EIO;
        throw std::system_error(number > 0 ? number : EIO, std::generic_category(), "rename");
    }
    co_return;
}

QCoro::Task<void> FileMusicLibrary::remove(Uuid id)
{
    const std::optional<TrackFolder> track = trackFolder(id);
    if (!track) {
        fail(MusicLibraryErrorCase::Unavailable);
    }
    const std::filesystem::path folder = m_music / track->name;
    QFile file(QString::fromStdString(folder.string()));
    if (!file.moveToTrash()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    co_return;
}

} // namespace kestio
