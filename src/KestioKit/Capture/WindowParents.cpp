#include "KestioCapture/WindowParents.h"

#include "KestioCapture/x11/WindowModel.h"

#include <atomic>

namespace kestio {

namespace {
std::atomic<bool> g_available{true};
}

std::optional<WindowParents> WindowParents::shared()
{
    if (!g_available.load()) {
        return std::nullopt;
    }
    return WindowParents{};
}

std::map<std::uint32_t, std::uint32_t>
WindowParents::read(const std::vector<std::uint32_t> &windows) const
{
    std::map<std::uint32_t, std::uint32_t> parents;
    for (const auto &[window, parent] : x11::readTransientParents(windows)) {
        parents[window] = parent;
    }
    return parents;
}

void WindowParents::setAvailableForTesting(bool available)
{
    g_available.store(available);
}

} // namespace kestio
