#pragma once

#include <filesystem>

#include <sys/mount.h>

namespace kestio::test {

// A small tmpfs (root only) to fill up, unmounted before the folders under it are removed;
// `mounted()` tells a test whether it may rely on it. Options as for mount(8), such as
// "size=8k" or "nr_inodes=1".
class TmpfsMount
{
public:
    TmpfsMount(const std::filesystem::path &target, const char *options)
        : m_target(target)
    {
        std::filesystem::create_directories(target);
        m_mounted = ::mount("tmpfs", target.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted) {
            ::umount2(m_target.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_target;
    bool m_mounted = false;
};

} // namespace kestio::test
