#pragma once

#include <KestioCapture/x11/WindowModel.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kestio {

// One running application that owns a listed window.
struct CatalogApplication
{
    pid_t processID = 0;
    std::string name;
    std::string bundleIdentifier;
    // Every listed window of it is a notification.
    bool onlyNotifications = false;

    friend bool operator==(const CatalogApplication &, const CatalogApplication &) = default;
};

// What can be recorded right now, in the order the pickers and the agents' source list show
// it, and the studio itself. A plain value.
struct SourceCatalog
{
    // Every RandR monitor, in the server's order.
    std::vector<x11::MonitorInfo> displays;
    // On screen, ordinary (layer 0), owned by another process, non-empty; by title.
    std::vector<x11::WindowInfo> windows;
    // Not the studio, named, not a notification centre; by name.
    std::vector<CatalogApplication> applications;
    std::optional<CatalogApplication> recorderApplication;

    // Loads off the main thread; the result arrives on the main thread. Fails with
    // CaptureFailure (sourceUnavailable) when no X server answers.
    static QCoro::Task<SourceCatalog> load();
    // The same on the calling thread.
    static SourceCatalog loadNow();
    static SourceCatalog fromSnapshot(x11::Snapshot snapshot, pid_t own);

    const CatalogApplication *application(pid_t pid) const;
};

// Notification centres are never recorded: the original identifiers and the Linux daemons.
bool isNotificationCenter(const std::string &bundleIdentifier);

} // namespace kestio
