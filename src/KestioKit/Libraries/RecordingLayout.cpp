#include "RecordingLayout.h"

#include "RecordingFolders.h"

#include <KestioApplication/RecordingID.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioLibraries/RecordingStoreSeams.h>

#include <cerrno>
#include <system_error>
#include <variant>

namespace kestio::detail {

namespace {

// A background picture is a still, far below this.
constexpr std::size_t kPictureByteLimit = std::size_t{1} << 30;

PictureReadFunction g_pictureRead = nullptr;

std::string readPicture(int folder, const std::string &name)
{
    if (g_pictureRead != nullptr) {
        return g_pictureRead(folder, name);
    }
    const UniqueFd fd = files::openRegularFileAt(folder, name, false);
    return files::readAll(fd.get(), kPictureByteLimit);
}

// Failures that mean "there is no picture here", as opposed to a passing fault.
bool meansNoPicture(const std::system_error &e)
{
    const int error = e.code().value();
    return error == ENOENT || error == ELOOP || error == ENOTDIR || error == EISDIR
           || error == EINVAL || error == ENXIO || error == ENODEV;
}

std::vector<std::string> split(const std::string &path)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : path) {
        if (c == '/') {
            if (!piece.empty()) {
                pieces.push_back(std::move(piece));
            }
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

template<typename Keep>
std::vector<std::string> entriesWhere(int folder, Keep keep)
{
    std::vector<std::string> names;
    try {
        for (const FolderEntry &entry : listFolder(folder)) {
            if (keep(entry.name)) {
                names.push_back(entry.name);
            }
        }
    } catch (const std::system_error &) {
        return {};
    }
    return names;
}

} // namespace

std::optional<std::string> Layout::assetName(const std::string &name)
{
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return "background-" + name + ".png";
}

std::optional<std::filesystem::path> Layout::asset(const std::filesystem::path &folder,
                                                   const std::string &name)
{
    const auto file = assetName(name);
    if (!file) {
        return std::nullopt;
    }
    return folder / *file;
}

std::vector<std::string> Layout::assets(int folder)
{
    return entriesWhere(folder, [](const std::string &name) {
        return name.size() >= 15 && name.starts_with("background-") && name.ends_with(".png");
    });
}

std::vector<std::string> Layout::musicFolders(int folder)
{
    return entriesWhere(folder, [](const std::string &name) {
        return RecordingID::fromFolderName(name).has_value();
    });
}

std::optional<std::vector<std::uint8_t>>
Layout::backgroundPixels(int recordings, const std::string &folderName, const std::string &name)
{
    const auto file = assetName(name);
    if (!file) {
        return std::nullopt;
    }
    try {
        const UniqueFd folder = files::openDirectoryNoFollowAt(recordings, folderName);
        const std::string bytes = readPicture(folder.get(), *file);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } catch (const std::system_error &e) {
        if (meansNoPicture(e)) {
            return std::nullopt;
        }
        throw RecordingLibraryError(RecordingLibraryErrorCase::MissingAsset);
    }
}

bool isContained(const std::string &relativePath)
{
    if (relativePath.starts_with('/') || relativePath.find("//") != std::string::npos) {
        return false;
    }
    const std::vector<std::string> pieces = split(relativePath);
    if (pieces.empty() || pieces.size() > 2) {
        return false;
    }
    for (const std::string &piece : pieces) {
        if (piece == "." || piece == "..") {
            return false;
        }
    }
    return true;
}

void collectUnreferencedFiles(const EditDecisions &decisions, int folder)
{
    std::optional<std::string> keptPicture;
    if (const auto *image =
            std::get_if<MovieBackground::Image>(&decisions.appearance.background.value)) {
        keptPicture = "background-" + image->image.asset() + ".png";
    }
    for (const std::string &name : Layout::assets(folder)) {
        if (name != keptPicture) {
            removeTree(folder, name);
        }
    }
    std::optional<std::string> keptMusic;
    if (decisions.musicFile) {
        const std::vector<std::string> pieces = split(*decisions.musicFile);
        if (!pieces.empty()) {
            keptMusic = pieces.front();
        }
    }
    for (const std::string &name : Layout::musicFolders(folder)) {
        if (name != keptMusic) {
            removeTree(folder, name);
        }
    }
}

void setPictureReadForTesting(PictureReadFunction function)
{
    g_pictureRead = function;
}

} // namespace kestio::detail
