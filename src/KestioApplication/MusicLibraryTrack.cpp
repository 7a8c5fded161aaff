#include <KestioApplication/MusicLibraryTrack.h>

namespace kestio {

std::string MusicLibraryTrack::name() const
{
    // A leading dot starts no extension: ".hidden" keeps its whole name.
    return url.filename().stem().string();
}

} // namespace kestio
