#pragma once

#include <KestioApplication/MusicLibraryTrack.h>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <string>
#include <vector>

namespace kestio {

// The library of imported music tracks. Awaited from the main thread; the implementation
// runs its operations one at a time on its own serial context, but an import waiting for
// its copy or check lets others run, so a tracks() begun after an import need not show it.
class MusicLibrary
{
public:
    virtual ~MusicLibrary() = default;

    // Ordered by name as people sort (numbers by value), ties by identifier text.
    virtual QCoro::Task<std::vector<MusicLibraryTrack>> tracks() = 0;
    // MusicLibraryError (InvalidName, Unplayable) or the file system's failure; a failed
    // import adds nothing.
    virtual QCoro::Task<MusicLibraryTrack> importTrack(std::filesystem::path from) = 0;
    // The trimmed title plus the file's extension becomes the file's name; a title giving
    // the current name changes nothing. MusicLibraryError (Unavailable, IrregularFile,
    // InvalidName) or the file system's failure; never replaces another file.
    virtual QCoro::Task<void> rename(Uuid id, std::string title) = 0;
    // Moves the track's folder to the Trash. Unavailable or the file system's failure.
    virtual QCoro::Task<void> remove(Uuid id) = 0;
};

} // namespace kestio
