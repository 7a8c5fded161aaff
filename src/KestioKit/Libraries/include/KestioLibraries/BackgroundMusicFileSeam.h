#pragma once

#include <filesystem>
#include <functional>

// A seam for tests only: called on the copying thread after the chosen file's links are
// resolved and before it is opened, so a test can swap the file for a FIFO there or hold a
// copy back. Set it before the code under test runs and clear it afterwards; it is not
// synchronized.
namespace kestio::detail {

void setBackgroundMusicResolvedHookForTesting(
    std::function<void(const std::filesystem::path &resolved)> hook);

} // namespace kestio::detail
