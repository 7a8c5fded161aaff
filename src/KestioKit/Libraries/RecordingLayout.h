#pragma once

#include <KestioDomain/EditDecisions.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where a recording folder keeps its background pictures and music copies, and which
// music paths may be used. Private to the recording store; any thread.
namespace kestio::detail {

struct Layout
{
    // <root>/Recordings
    std::filesystem::path recordings;

    // The picture file's name in a recording folder: "background-<name>.png"; none when the
    // name holds "/" or NUL.
    static std::optional<std::string> assetName(const std::string &name);
    static std::optional<std::filesystem::path> asset(const std::filesystem::path &folder,
                                                      const std::string &name);
    // Names of the folder's "background-*.png" entries and of its UUID-named entries; an
    // empty list when the folder cannot be listed.
    static std::vector<std::string> assets(int folder);
    static std::vector<std::string> musicFolders(int folder);

    // The picture's bytes from the recording folder `folderName` inside `recordings`, the
    // folder and the file opened without following links. None for a picture that is
    // absent, a link or no regular file, or a folder that is a link: the caller shows the
    // preset instead. Any other failure (EIO, EMFILE) throws
    // RecordingLibraryError::MissingAsset, so nothing is pruned on a passing fault.
    static std::optional<std::vector<std::uint8_t>>
    backgroundPixels(int recordings, const std::string &folderName, const std::string &name);
};

// A music path relative to the recording folder: not absolute, no "//", one or two pieces,
// none of them "." or "..".
bool isContained(const std::string &relativePath);

// Removes the pictures and music copies that the decisions do not name; failures ignored.
void collectUnreferencedFiles(const EditDecisions &decisions, int folder);

} // namespace kestio::detail
