#pragma once

#include <KestioFiles/UniqueFd.h>

#include <filesystem>
#include <optional>

namespace kestio {

// One studio per user: an exclusive flock on a file in the library root, taken before the
// recording store exists (so a second studio never sweeps the first one's folders) and held
// for the life of the process. The descriptor is close-on-exec, so a child never keeps it.
// Main thread; owns the descriptor.
class StudioLock final
{
public:
    static constexpr const char *kFileName = ".studio.lock";

    // Creates the root when needed. Nothing when another process holds the lock; throws
    // std::system_error when the file cannot be made or locked at all.
    static std::optional<StudioLock> acquire(const std::filesystem::path &libraryRoot);

private:
    explicit StudioLock(UniqueFd fd)
        : m_fd(std::move(fd))
    {}
    UniqueFd m_fd;
};

} // namespace kestio
