#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace kestio::test {

// Whether this process writes a file of `folder` it has not published yet: the renderer's
// temporary, unnamed (shown by /proc as "#<inode> (deleted)") or hidden (".kestio-…").
inline bool writingInto(const std::filesystem::path &folder)
{
    const std::string prefix = std::filesystem::canonical(folder).string() + "/";
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(prefix)
            && (target.ends_with(" (deleted)")
                || target.substr(prefix.size()).starts_with(".kestio-"))) {
            return true;
        }
    }
    return false;
}

} // namespace kestio::test
