#include "KestioLibraries/BackgroundMusicFile.h"

#include "KestioLibraries/BackgroundMusicFileSeam.h"

#include <KestioApplication/MusicLibraryError.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioDomain/Uuid.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioMedia/AudioMixer.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace kestio {

namespace {

std::function<void(const std::filesystem::path &)> &resolvedHook()
{
    static std::function<void(const std::filesystem::path &)> hook;
    return hook;
}

[[noreturn]] void throwUnplayable()
{
    throw MusicLibraryError(MusicLibraryErrorCase::Unplayable);
}

// Resolves the links, then opens the resolved file without blocking and checks the open
// descriptor, so a FIFO or device swapped in after the resolution cannot hang the copy.
void copyIntoPlace(const std::filesystem::path &chosen, const std::filesystem::path &destination)
{
    const std::filesystem::path resolved = std::filesystem::canonical(chosen);
    if (const auto &hook = resolvedHook()) {
        hook(resolved);
    }
    UniqueFd source;
    try {
        source = files::openRegularFile(resolved);
    } catch (const std::system_error &error) {
        // Not a regular file: a folder, FIFO, socket (ENXIO) or device.
        if (error.code() == std::errc::invalid_argument || error.code() == std::errc::is_a_directory
            || error.code() == std::errc::no_such_device_or_address) {
            throwUnplayable();
        }
        throw;
    }
    UniqueFd target = files::createExclusive(destination, 0666);
    files::copyFileContents(source.get(), target.get());
}

void validatePlayableAudio(const std::filesystem::path &copied)
{
    if (checkPlayableAudio(copied) != AudioPlayability::Playable) {
        throwUnplayable();
    }
}

// The whole copy, on the pool thread.
std::filesystem::path copyToNewFolder(const std::filesystem::path &chosen,
                                      const std::filesystem::path &newFolder)
{
    const std::filesystem::path name = chosen.filename();
    if (::mkdir(newFolder.c_str(), 0777) != 0) {
        files::throwSystemError(errno, "mkdir");
    }
    try {
        // A chosen path ending in "/", "." or ".." names a folder, never a file to copy.
        if (name.empty() || name == "." || name == "..") {
            throwUnplayable();
        }
        const std::filesystem::path destination = newFolder / name;
        copyIntoPlace(chosen, destination);
        validatePlayableAudio(destination);
        return destination;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(newFolder, ignored);
        throw;
    }
}

} // namespace

namespace detail {

void setBackgroundMusicResolvedHookForTesting(
    std::function<void(const std::filesystem::path &resolved)> hook)
{
    resolvedHook() = std::move(hook);
}

} // namespace detail

QCoro::Task<std::filesystem::path> BackgroundMusicFile::copyForEditing(std::filesystem::path chosen,
                                                                       std::filesystem::path folder)
{
    const std::filesystem::path newFolder = folder / Uuid::random().text();
    std::filesystem::path copied = co_await copy(std::move(chosen), newFolder);
    co_return copied;
}

QCoro::Task<std::filesystem::path> BackgroundMusicFile::copy(std::filesystem::path chosen,
                                                             std::filesystem::path newFolder)
{
    // Named locals rather than temporaries inside the co_await: GCC 12 destroys such
    // temporaries twice.
    auto work = [chosen, newFolder] {
        return copyToNewFolder(chosen, newFolder);
    };
    std::filesystem::path copied = co_await onThreadPool(std::move(work));
    co_return copied;
}

} // namespace kestio
