#pragma once

#include <KestioApplication/MusicLibrary.h>
#include <KestioFiles/UniqueFd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kestio {

// The music library on disk: `<root>/Music/<UUID>/<audio file>`, one track per folder.
// Keeps nothing but the folder's location; every operation reads the disk again, so tracks
// added or removed by hand show at the next listing. Its serial context is the main thread:
// each step is a short file-system call there, and an import's copy and check run on the
// pool (BackgroundMusicFile) while other operations may run. An import stages in a hidden
// `Music/.<UUID>` folder that the listing skips and moves the checked track folder in with
// one exclusive move. Owns no descriptors between operations; no locks.
class FileMusicLibrary final : public MusicLibrary
{
public:
    // Touches nothing on disk.
    explicit FileMusicLibrary(const std::filesystem::path &root);

    const std::filesystem::path &music() const { return m_music; }

    QCoro::Task<std::vector<MusicLibraryTrack>> tracks() override;
    QCoro::Task<MusicLibraryTrack> importTrack(std::filesystem::path from) override;
    QCoro::Task<void> rename(Uuid id, std::string title) override;
    QCoro::Task<void> remove(Uuid id) override;

private:
    // Creates the Music folder and its missing parents.
    void prepare() const;
    // The name of the one regular file of a track folder besides ".DS_Store", or none.
    static std::optional<std::string> storedTrack(int folder);
    struct TrackFolder
    {
        std::string name;
        UniqueFd folder;
    };
    // The folder of a track, opened: the identifier's upper-case text, else any name that
    // parses as the identifier (file systems here are case-sensitive); none when no such
    // directory (a symbolic link does not count) is there.
    std::optional<TrackFolder> trackFolder(const Uuid &id) const;

    std::filesystem::path m_music;
};

} // namespace kestio
