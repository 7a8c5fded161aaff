#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestio {

// One recordable window as the capture side lists it.
struct CaptureWindow
{
    // The X window id.
    std::uint32_t windowID = 0;
    std::int32_t ownerPID = 0;
    std::string title;
    std::string applicationName;
    std::uint32_t displayID = 0;

    friend bool operator==(const CaptureWindow &, const CaptureWindow &) = default;
};

// One running application that can be recorded.
struct CaptureApplication
{
    std::int32_t processID = 0;
    std::string applicationName;
    // Its desktop-file id, else its lower-cased WM_CLASS class, else the executable's base
    // name; never empty.
    std::string bundleIdentifier;

    friend bool operator==(const CaptureApplication &, const CaptureApplication &) = default;
};

// One display (a RandR monitor).
struct CaptureDisplay
{
    std::uint32_t displayID = 0;
    // Absent when no screen matches the display.
    std::optional<std::string> name;

    friend bool operator==(const CaptureDisplay &, const CaptureDisplay &) = default;
};

// The recordable sources at one moment: windows ordered by title, applications by name,
// displays in the order the capture side lists them.
struct RecordingCatalog
{
    std::vector<CaptureWindow> windows;
    std::vector<CaptureApplication> applications;
    std::vector<CaptureDisplay> displays;

    friend bool operator==(const RecordingCatalog &, const RecordingCatalog &) = default;
};

} // namespace kestio
