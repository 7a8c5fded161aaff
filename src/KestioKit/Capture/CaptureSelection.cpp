#include "KestioCapture/CaptureSelection.h"

#include "KestioCapture/BrowserCaptureMetadata.h"
#include "KestioCapture/WindowParents.h"

#include <KestioApplication/CaptureFailure.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace kestio {

namespace {

[[noreturn]] void invalidScope()
{
    throw CaptureFailure(CaptureFailureCase::InvalidScope);
}

bool displayActive(std::uint32_t id)
{
    const auto monitors = x11::readMonitors();
    if (!monitors) {
        return false;
    }
    return std::any_of(monitors->begin(), monitors->end(), [&](const x11::MonitorInfo &m) {
        return m.id == id && !m.frame.isEmpty();
    });
}

// The common final steps: size rule and normalizers over `normalizingFrame`.
void finish(CaptureSelection &selection,
            const Rect &sizeFrame,
            std::function<std::optional<Rect>()> normalizingFrame,
            std::optional<Size> fixedCanvas)
{
    // Permission: none on X11.
    if (!(sizeFrame.width() > 0) || !(sizeFrame.height() > 0)) {
        invalidScope();
    }
    const auto [w, h] = CaptureSelection::pixelSize(sizeFrame, selection.primary.pointPixelScale);
    selection.width = w;
    selection.height = h;
    const Size canvas = fixedCanvas.value_or(Size{static_cast<double>(w), static_cast<double>(h)});
    selection.interactionScope.normalize = [normalizingFrame,
                                            canvas](Point p) -> std::optional<Point> {
        const auto frame = normalizingFrame();
        return frame ? CaptureSelection::normalized(p, *frame, canvas) : std::nullopt;
    };
    selection.interactionScope.normalizeRect = [normalizingFrame,
                                                canvas](const Rect &r) -> std::optional<Rect> {
        const auto frame = normalizingFrame();
        return frame ? CaptureSelection::normalized(r, *frame, canvas) : std::nullopt;
    };
}

std::function<std::optional<Rect>()> fixed(Rect frame)
{
    return [frame] {
        return std::optional(frame);
    };
}

} // namespace

std::pair<int, int> CaptureSelection::pixelSize(const Rect &frame, double pointPixelScale)
{
    const double scale = std::min(4096 / std::max(frame.width(), frame.height()), pointPixelScale);
    auto side = [&](double points) {
        const double truncated = std::trunc(points * scale);
        int v = truncated > 1e9 ? 1000000000 : static_cast<int>(truncated);
        v -= v % 2;
        return std::max(v, 2);
    };
    return {side(frame.width()), side(frame.height())};
}

CaptureSelection CaptureSelection::window(const x11::WindowInfo &w,
                                          const CatalogApplication *owner,
                                          const CatalogApplication *additional,
                                          const x11::MonitorInfo &display,
                                          const std::vector<x11::WindowInfo> &windows)
{
    if (!owner) {
        invalidScope();
    }
    if (additional && additional->processID == owner->processID) {
        invalidScope();
    }
    if (w.frame.intersected(display.frame).isEmpty()) {
        invalidScope();
    }
    const std::uint32_t id = w.id;
    const pid_t ownerPID = owner->processID;
    CaptureSelection selection;
    if (additional) {
        if (isNotificationCenter(additional->bundleIdentifier)) {
            invalidScope();
        }
        std::vector<std::uint32_t> candidates;
        for (const x11::WindowInfo &other : windows) {
            if (other.id != id && other.pid > 0 && other.pid == ownerPID) {
                candidates.push_back(other.id);
            }
        }
        std::vector<std::uint32_t> children;
        if (const auto parents = WindowParents::shared(); parents && !candidates.empty()) {
            const auto map = parents->read(candidates);
            for (std::uint32_t c : candidates) {
                if (const auto p = map.find(c); p != map.end() && p->second == id) {
                    children.push_back(c);
                }
            }
        }
        selection.primary.kind = ContentFilter::Kind::DisplayIncludingWindows;
        selection.primary.displayID = display.id;
        selection.primary.displayFrame = display.frame;
        selection.primary.windows = {id};
        selection.primary.windows.insert(selection.primary.windows.end(),
                                         children.begin(),
                                         children.end());
        ContentFilter secondary;
        secondary.kind = ContentFilter::Kind::DisplayIncludingApplications;
        secondary.displayID = display.id;
        secondary.displayFrame = display.frame;
        secondary.applications = {additional->processID};
        selection.secondary = secondary;
        selection.interactionScope.windowIDs = {id};
        selection.interactionScope.applicationPIDs = {additional->processID};
        const pid_t target = additional->processID;
        const CaptureBounds bounds{display.frame};
        selection.read = [id, ownerPID, target, bounds] {
            return CaptureWindowState::read(id, ownerPID, target, bounds);
        };
        selection.makeBrowserMetadata = BrowserCaptureMetadata::maker(
            w,
            owner->bundleIdentifier,
            ownerPID,
            BrowserCaptureMetadata::Display{display.id, display.frame});
        finish(selection, display.frame, fixed(display.frame), display.frame.size);
        return selection;
    }
    selection.primary.kind = ContentFilter::Kind::IndependentWindow;
    selection.primary.displayID = display.id;
    selection.primary.displayFrame = display.frame;
    selection.primary.windows = {id};
    selection.interactionScope.windowIDs = {id};
    selection.independentWindow = true;
    selection.read = [id, ownerPID]() -> std::optional<CaptureWindowState> {
        CaptureWindowState state;
        state.selectedWindowFrame = windowFrame(id, ownerPID);
        state.sourceExists = state.selectedWindowFrame.has_value();
        return state;
    };
    // The owner is read again for the normalizers; without one the first frame stays.
    const auto now = x11::readWindow(id);
    std::function<std::optional<Rect>()> frame = fixed(w.frame);
    if (!now || now->pid > 0) {
        frame = [id, ownerPID] {
            return windowFrame(id, ownerPID);
        };
    }
    selection.makeBrowserMetadata =
        BrowserCaptureMetadata::maker(w, owner->bundleIdentifier, ownerPID, std::nullopt);
    finish(selection, w.frame, frame, std::nullopt);
    return selection;
}

CaptureSelection CaptureSelection::application(const CatalogApplication &app,
                                               const CatalogApplication *additional,
                                               const x11::MonitorInfo &display)
{
    std::vector<const CatalogApplication *> apps{&app};
    if (additional) {
        if (additional->processID == app.processID) {
            invalidScope();
        }
        apps.push_back(additional);
    }
    for (const CatalogApplication *a : apps) {
        if (isNotificationCenter(a->bundleIdentifier)) {
            invalidScope();
        }
    }
    CaptureSelection selection;
    selection.primary.kind = ContentFilter::Kind::DisplayIncludingApplications;
    selection.primary.displayID = display.id;
    selection.primary.displayFrame = display.frame;
    for (const CatalogApplication *a : apps) {
        selection.primary.applications.push_back(a->processID);
        selection.interactionScope.applicationPIDs.insert(a->processID);
    }
    const std::uint32_t displayID = display.id;
    const pid_t pid = app.processID;
    selection.read = [displayID, pid]() -> std::optional<CaptureWindowState> {
        CaptureWindowState state;
        state.sourceExists = displayActive(displayID) && x11::processExists(pid);
        return state;
    };
    finish(selection, display.frame, fixed(display.frame), display.frame.size);
    return selection;
}

CaptureSelection CaptureSelection::display(const x11::MonitorInfo &display,
                                           const CatalogApplication *excluding)
{
    CaptureSelection selection;
    selection.primary.kind = ContentFilter::Kind::DisplayExcludingApplications;
    selection.primary.displayID = display.id;
    selection.primary.displayFrame = display.frame;
    selection.primary.includeMenuBar = true;
    selection.primary.applications.push_back(::getpid());
    if (excluding && excluding->processID != ::getpid()) {
        selection.primary.applications.push_back(excluding->processID);
    }
    selection.interactionScope.wholeDisplay = true;
    const std::uint32_t displayID = display.id;
    selection.read = [displayID]() -> std::optional<CaptureWindowState> {
        CaptureWindowState state;
        state.sourceExists = displayActive(displayID);
        return state;
    };
    finish(selection, display.frame, fixed(display.frame), display.frame.size);
    return selection;
}

StreamConfiguration CaptureSelection::configuration(bool secondaryStream) const
{
    StreamConfiguration c;
    c.width = width;
    c.height = height;
    c.streamName =
        QCoreApplication::translate("Kestio",
                                    secondaryStream ? "Kestio · 附加应用" : "Kestio · 录制来源")
            .toStdString();
    if (independentWindow) {
        c.ignoreShadowsSingleWindow = true;
        c.ignoreGlobalClipSingleWindow = true;
        c.scalesToFit = true;
        c.preservesAspectRatio = true;
    }
    return c;
}

std::optional<Point> CaptureSelection::normalized(Point p, const Rect &frame, Size canvas)
{
    if (!frame.contains(p) || !(frame.width() > 0) || !(frame.height() > 0) || !(canvas.width > 0)
        || !(canvas.height > 0)) {
        return std::nullopt;
    }
    const double s = std::min(canvas.width / frame.width(), canvas.height / frame.height());
    return Point{(p.x - frame.minX()) * s / canvas.width, (p.y - frame.minY()) * s / canvas.height};
}

std::optional<Rect> CaptureSelection::normalized(const Rect &rect, const Rect &frame, Size canvas)
{
    const Rect i = rect.intersected(frame);
    if (i.isEmpty()) {
        return std::nullopt;
    }
    const auto origin = normalized(i.origin, frame, canvas);
    if (!origin) {
        return std::nullopt;
    }
    const double s = std::min(canvas.width / frame.width(), canvas.height / frame.height());
    return Rect(origin->x, origin->y, i.width() * s / canvas.width, i.height() * s / canvas.height);
}

std::optional<Rect> CaptureSelection::windowFrame(std::uint32_t window, pid_t owner)
{
    const auto info = x11::readWindow(window);
    if (!info || info->pid != owner || !info->onScreen || info->frame.isEmpty()) {
        return std::nullopt;
    }
    return info->frame;
}

} // namespace kestio
