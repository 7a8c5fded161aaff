#pragma once

#include <KestioApplication/RecordingCatalog.h>
#include <KestioDomain/Json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestio {

// One element of the "sources" reply: a window, a display or an application on one
// display, with the capture token that names it. Only written. A plain value, any thread.
struct SourceEntry
{
    // "window", "display" or "application".
    std::string type;
    std::string name;
    // The owning application of a window, an application's own name; none for a display.
    std::optional<std::string> applicationName;
    std::uint32_t displayID = 0;
    std::string token;

    friend bool operator==(const SourceEntry &, const SourceEntry &) = default;

    // Every window, then each display followed by every application, in catalog order.
    // Throws JsonError when a token cannot be written.
    static std::vector<SourceEntry> entries(const RecordingCatalog &catalog);
};

// {"type","name","applicationName"?,"displayID","token"}, texts as they are.
Json toJson(const SourceEntry &entry);

} // namespace kestio
