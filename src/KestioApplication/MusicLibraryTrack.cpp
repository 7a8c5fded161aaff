#include <KestioApplication/MusicLibraryTrack.h>

namespace kestio {

std::string MusicLibraryTrack::name() const
{
    const std::string file = url.filename().string();
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

} // namespace kestio
