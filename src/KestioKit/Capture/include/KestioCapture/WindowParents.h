#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kestio {

// The parent ties of windows (WM_TRANSIENT_FOR on X11): dialogs, sheets and palettes of a
// window. A plain value; `read` asks the X server on the caller's thread.
class WindowParents
{
public:
    // None when parent information is not to be used; on X11 it always is, unless a test
    // took it away.
    static std::optional<WindowParents> shared();
    // Window → parent for the windows that have one; an empty map means no information.
    std::map<std::uint32_t, std::uint32_t> read(const std::vector<std::uint32_t> &windows) const;

    // Test seam: makes `shared` none (false) or present again (true).
    static void setAvailableForTesting(bool available);
};

} // namespace kestio
