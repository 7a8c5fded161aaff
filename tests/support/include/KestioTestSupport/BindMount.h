#pragma once

#include <filesystem>

#include <sys/mount.h>

namespace kestio::test {

// A bind mount (root only) that is undone before the folders under it are removed;
// `mounted()` tells a test whether it may rely on it.
class BindMount
{
public:
    BindMount(const std::filesystem::path &source, const std::filesystem::path &target)
        : m_target(target)
    {
        m_mounted = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (m_mounted) {
            ::umount2(m_target.c_str(), MNT_DETACH);
        }
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_target;
    bool m_mounted = false;
};

} // namespace kestio::test
