#pragma once

#include <KestioDomain/Uuid.h>

#include <filesystem>
#include <string>

namespace kestio {

// One track of the music library; identified by id.
struct MusicLibraryTrack
{
    Uuid id;
    // The track's audio file in the library.
    std::filesystem::path url;

    // The file name without its extension, as std::filesystem::path::stem gives it: the
    // text from the last dot on, unless that dot starts the name (".hidden" stays whole).
    std::string name() const;

    friend bool operator==(const MusicLibraryTrack &, const MusicLibraryTrack &) = default;
};

} // namespace kestio
