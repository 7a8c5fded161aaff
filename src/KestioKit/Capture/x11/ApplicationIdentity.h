#pragma once

#include <KestioCapture/x11/WindowModel.h>

#include <optional>
#include <string>

#include <sys/types.h>

namespace kestio::x11 {

struct ApplicationIdentity
{
    std::string name;
    // The desktop-file id, else the lower-cased WM_CLASS class, else the executable's
    // base name; never empty.
    std::string bundleIdentifier;
};

// The identity of the process owning `window`, from its desktop file when one is known.
// Desktop files are indexed once per change of the XDG data folders; any thread.
ApplicationIdentity identify(pid_t pid, const WindowInfo &window);
// The Icon= of the desktop file with this id (no ".desktop"); none when unknown or unset.
std::optional<std::string> desktopFileIcon(const std::string &desktopFileID);

} // namespace kestio::x11
