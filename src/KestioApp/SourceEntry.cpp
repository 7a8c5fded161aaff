#include "KestioAppCore/SourceEntry.h"

#include <KestioAppCore/SourceTokens.h>

#include <map>

namespace kestio {

std::vector<SourceEntry> SourceEntry::entries(const RecordingCatalog &catalog)
{
    std::map<std::int32_t, std::string> bundles;
    for (const CaptureApplication &application : catalog.applications) {
        // The first application of a process names its windows.
        bundles.emplace(application.processID, application.bundleIdentifier);
    }

    std::vector<SourceEntry> entries;
    entries.reserve(catalog.windows.size()
                    + catalog.displays.size() * (1 + catalog.applications.size()));
    for (const CaptureWindow &window : catalog.windows) {
        CaptureToken token{"window", window.displayID, window.windowID, window.ownerPID, {}};
        if (const auto bundle = bundles.find(window.ownerPID); bundle != bundles.end()) {
            token.bundle = bundle->second;
        }
        entries.push_back(
            {"window", window.title, window.applicationName, window.displayID, token.text()});
    }
    for (const CaptureDisplay &display : catalog.displays) {
        const CaptureToken token{"display", display.displayID, {}, {}, {}};
        entries.push_back({"display",
                           display.name.value_or(std::to_string(display.displayID)),
                           std::nullopt,
                           display.displayID,
                           token.text()});
        for (const CaptureApplication &application : catalog.applications) {
            const CaptureToken applicationToken{"application",
                                                display.displayID,
                                                std::nullopt,
                                                application.processID,
                                                application.bundleIdentifier};
            entries.push_back({"application",
                               application.applicationName,
                               application.applicationName,
                               display.displayID,
                               applicationToken.text()});
        }
    }
    return entries;
}

Json toJson(const SourceEntry &entry)
{
    Json json = Json::object();
    json["type"] = entry.type;
    json["name"] = entry.name;
    if (entry.applicationName) {
        json["applicationName"] = *entry.applicationName;
    }
    json["displayID"] = entry.displayID;
    json["token"] = entry.token;
    return json;
}

} // namespace kestio
