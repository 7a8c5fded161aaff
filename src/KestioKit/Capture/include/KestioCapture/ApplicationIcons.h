#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <sys/types.h>

// What the X server and the desktop files say about an application's icon; the studio
// turns it into the icon beside a recordable source. Any thread (each thread reads with
// its own X connection); nothing is cached here.
namespace kestio::ApplicationIcons {

// The largest _NET_WM_ICON (by area) of the listed windows owned by `pid` (X-Resource,
// else _NET_WM_PID); a null image when none carries a usable one.
QImage largestWindowIcon(pid_t pid);
// The largest well-formed icon of one _NET_WM_ICON value (width, height, then as many ARGB
// pixels, repeated; at most 1024 pixels a side); a malformed entry ends the walk.
QImage largestIcon(std::span<const std::uint32_t> longs);
// The Icon= value of the desktop file with that id: a theme name or an absolute path;
// none when no such file is installed or it names no icon.
std::optional<std::string> desktopFileIcon(const std::string &desktopFileID);

} // namespace kestio::ApplicationIcons
