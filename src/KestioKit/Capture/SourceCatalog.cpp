#include "KestioCapture/SourceCatalog.h"

#include "x11/ApplicationIdentity.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/LocalizedCompare.h>
#include <KestioApplication/OffMainThread.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include <unistd.h>

namespace kestio {

bool isNotificationCenter(const std::string &bundleIdentifier)
{
    static constexpr std::array known{"com.apple.notificationcenterui",
                                      "com.apple.usernotificationcenter",
                                      "dunst",
                                      "xfce4-notifyd",
                                      "notification-daemon",
                                      "mako",
                                      "notify-osd",
                                      "swaync",
                                      "deadd-notification-center",
                                      "lxqt-notificationd"};
    std::string lowered = bundleIdentifier;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return std::find(known.begin(), known.end(), lowered) != known.end();
}

QCoro::Task<SourceCatalog> SourceCatalog::load()
{
    co_return co_await onThreadPool([] { return loadNow(); });
}

SourceCatalog SourceCatalog::loadNow()
{
    // X11 asks no permission of screen capture: the check answers granted.
    auto snapshot = x11::readSnapshot(x11::Detail::Full);
    if (!snapshot) {
        throw CaptureFailure(CaptureFailureCase::SourceUnavailable);
    }
    return fromSnapshot(std::move(*snapshot), ::getpid());
}

SourceCatalog SourceCatalog::fromSnapshot(x11::Snapshot snapshot, pid_t own)
{
    SourceCatalog catalog;
    catalog.displays = std::move(snapshot.monitors);

    // One application per owner, identified from its frontmost ordinary window when it has one.
    std::vector<pid_t> owners;
    std::map<pid_t, const x11::WindowInfo *> identityWindow;
    std::map<pid_t, bool> onlyNotifications;
    for (const x11::WindowInfo &w : snapshot.windows) {
        if (w.pid <= 0 || w.desktopElement || !w.onScreen) {
            continue;
        }
        if (!identityWindow.contains(w.pid)) {
            owners.push_back(w.pid);
            identityWindow[w.pid] = &w;
            onlyNotifications[w.pid] = true;
        } else if (identityWindow[w.pid]->overrideRedirect && !w.overrideRedirect) {
            identityWindow[w.pid] = &w;
        }
        onlyNotifications[w.pid] = onlyNotifications[w.pid] && w.notification;
    }
    for (pid_t pid : owners) {
        const auto identity = x11::identify(pid, *identityWindow[pid]);
        CatalogApplication app{pid,
                               identity.name,
                               identity.bundleIdentifier,
                               onlyNotifications[pid]};
        if (pid == own) {
            if (!catalog.recorderApplication) {
                catalog.recorderApplication = app;
            }
            continue;
        }
        if (app.name.empty() || isNotificationCenter(app.bundleIdentifier)
            || app.onlyNotifications) {
            continue;
        }
        catalog.applications.push_back(std::move(app));
    }
    std::stable_sort(
        catalog.applications.begin(),
        catalog.applications.end(),
        [](const auto &l, const auto &r) { return localizedStandardCompare(l.name, r.name) < 0; });

    for (x11::WindowInfo &w : snapshot.windows) {
        if (w.onScreen && !w.desktopElement && !w.overrideRedirect && w.layer == x11::normalLayer
            && w.pid > 0 && w.pid != own && !w.frame.isEmpty() && w.frame.width() > 0
            && w.frame.height() > 0) {
            catalog.windows.push_back(std::move(w));
        }
    }
    std::stable_sort(catalog.windows.begin(),
                     catalog.windows.end(),
                     [](const auto &l, const auto &r) {
                         return localizedStandardCompare(l.title.value_or(""), r.title.value_or(""))
                                < 0;
                     });
    return catalog;
}

const CatalogApplication *SourceCatalog::application(pid_t pid) const
{
    for (const CatalogApplication &app : applications) {
        if (app.processID == pid) {
            return &app;
        }
    }
    return nullptr;
}

} // namespace kestio
