#pragma once

#include <string>

// Names shared by the studio and the tool on the session bus.
namespace kestio {

// The studio's bundle identifier: its Info.json carries it and it owns this bus name. The
// build sets it once (KESTIO_BUNDLE_IDENTIFIER in CMake) for the bundle and both programs.
#ifndef KESTIO_BUNDLE_IDENTIFIER
#error "KESTIO_BUNDLE_IDENTIFIER comes from the build (CMake)"
#endif
inline constexpr const char *kStudioBundleIdentifier = KESTIO_BUNDLE_IDENTIFIER;

// The one argument with which the tool launches a studio that does not run yet.
inline constexpr const char *kCliHostArgument = "--kestio-cli-host";

// The exit status of a studio that lost the single-instance lock to another studio of
// the same user; a tool that launched it keeps handshaking with the bus name's owner.
inline constexpr int kStudioAlreadyRunningExitStatus = 75;

inline constexpr const char *kControlObjectPath = "/";
inline constexpr const char *kControlInterface = "io.kestio.Kestio";
// Command(ay) -> ay: the request bytes in, the reply bytes out.
inline constexpr const char *kControlMethod = "Command";

// A second studio started by the user asks the first to show itself with the desktop's
// standard Activate(a{sv}) on the object whose path follows from the bus name
// ("io.kestio.Kestio" gives "/io/kestio/Kestio").
inline constexpr const char *kApplicationInterface = "org.freedesktop.Application";
inline constexpr const char *kActivateMethod = "Activate";

// The object path of the Application interface for a bus name: dots become slashes and
// dashes underscores.
inline std::string applicationObjectPath(const std::string &busName)
{
    std::string path = "/";
    for (const char c : busName) {
        path += c == '.' ? '/' : (c == '-' ? '_' : c);
    }
    return path;
}

// The studio executable inside its bundle.
inline constexpr const char *kStudioExecutable = "Contents/Linux/Kestio";
inline constexpr const char *kBundleInfo = "Contents/Info.json";

} // namespace kestio
