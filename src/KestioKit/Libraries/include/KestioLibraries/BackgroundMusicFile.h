#pragma once

#include <QCoro/QCoroTask>

#include <filesystem>

namespace kestio {

// Copies one chosen audio file into a new folder of its own and proves the copy to be
// playable audio: the one copier behind a music-library import, the studio's music pick and
// the agent music command. Holds no state. The copy and the check run on the thread pool;
// awaited from main-thread coroutines, which resume on the main thread. On any failure the
// new folder is removed, so a copy exists only once it has passed the check.
class BackgroundMusicFile final
{
public:
    BackgroundMusicFile() = delete;

    // Copies into `<folder>/<fresh UUID>/<chosen file name>` (a new UUID on every call) and
    // returns that location. Fails as copy() does.
    static QCoro::Task<std::filesystem::path> copyForEditing(std::filesystem::path chosen,
                                                             std::filesystem::path folder);

    // Creates newFolder (its parent must exist; EEXIST when anything has the name), copies the
    // chosen file's bytes (through its symbolic links) into it under the chosen name, checks
    // it, and returns the copy's location. MusicLibraryError::Unplayable when the chosen file
    // is not a regular file or the copy is not playable audio; the file system's failure or
    // MediaError (a read failure) otherwise.
    static QCoro::Task<std::filesystem::path> copy(std::filesystem::path chosen,
                                                   std::filesystem::path newFolder);
};

} // namespace kestio
