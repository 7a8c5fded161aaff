#include "KestioCapture/InteractionScope.h"

#include "KestioCapture/WindowParents.h"
#include "KestioCapture/x11/WindowModel.h"

#include <cmath>
#include <limits>

#include <unistd.h>

namespace kestio {

namespace {

double inside(double edge)
{
    return std::nextafter(edge, -std::numeric_limits<double>::infinity());
}

bool framesMatch(const Rect &a, const Rect &b)
{
    return std::abs(a.minX() - b.minX()) < 2 && std::abs(a.minY() - b.minY()) < 2
           && std::abs(a.width() - b.width()) < 2 && std::abs(a.height() - b.height()) < 2;
}

} // namespace

std::vector<InteractionWindow>
InteractionWindow::visible(const std::set<std::uint32_t> &selectedWindows)
{
    std::vector<InteractionWindow> windows;
    const auto snapshot = x11::readSnapshot(x11::Detail::State);
    if (!snapshot) {
        return windows;
    }
    for (const x11::WindowInfo &w : snapshot->windows) {
        if (!w.onScreen || w.desktopElement || (w.alpha && *w.alpha <= 0) || w.frame.isEmpty()
            || w.frame.width() < 0 || w.frame.height() < 0) {
            continue;
        }
        windows.push_back({w.id, w.pid, w.layer, w.frame, std::nullopt});
    }
    if (selectedWindows.empty()) {
        return windows;
    }
    std::set<pid_t> owners;
    for (const InteractionWindow &w : windows) {
        if (selectedWindows.contains(w.id)) {
            owners.insert(w.owner);
        }
    }
    std::vector<std::uint32_t> candidates;
    for (const InteractionWindow &w : windows) {
        if (owners.contains(w.owner) && !selectedWindows.contains(w.id)) {
            candidates.push_back(w.id);
        }
    }
    const auto parents = WindowParents::shared();
    if (candidates.empty() || !parents) {
        return windows;
    }
    const auto map = parents->read(candidates);
    for (InteractionWindow &w : windows) {
        if (owners.contains(w.owner) && !selectedWindows.contains(w.id)) {
            const auto parent = map.find(w.id);
            w.parentID = parent == map.end() ? std::nullopt : std::optional(parent->second);
        }
    }
    return windows;
}

pid_t InteractionScope::studioPID() const
{
    return ownPID > 0 ? ownPID : ::getpid();
}

bool InteractionScope::contains(const InteractionWindow &window) const
{
    if (window.owner == studioPID()) {
        return false;
    }
    return wholeDisplay || windowIDs.contains(window.id) || applicationPIDs.contains(window.owner);
}

std::optional<std::pair<Point, std::optional<InteractionWindow>>>
InteractionScope::pointer(Point at, const std::vector<InteractionWindow> &windows) const
{
    if (!normalize) {
        return std::nullopt;
    }
    const auto p = normalize(at);
    if (!p) {
        return std::nullopt;
    }
    const InteractionWindow *hit = nullptr;
    for (const InteractionWindow &w : windows) {
        if (w.frame.contains(at)) {
            hit = &w;
            break;
        }
    }
    if (!hit) {
        if (wholeDisplay) {
            return std::pair{*p, std::optional<InteractionWindow>()};
        }
        return std::nullopt;
    }
    if (contains(*hit)) {
        return std::pair{*p, std::optional(*hit)};
    }
    const InteractionWindow *current = hit;
    for (std::size_t step = 0; step < windows.size(); ++step) {
        if (!current->parentID) {
            return std::nullopt;
        }
        const InteractionWindow *parent = nullptr;
        for (const InteractionWindow &w : windows) {
            if (w.id == *current->parentID && w.owner == current->owner) {
                parent = &w;
                break;
            }
        }
        if (!parent) {
            return std::nullopt;
        }
        if (windowIDs.contains(parent->id) && parent->owner != studioPID()) {
            return std::pair{*p, std::optional(*hit)};
        }
        current = parent;
    }
    return std::nullopt;
}

std::optional<InteractionWindow>
InteractionScope::focusedWindow(pid_t owner,
                                const std::optional<Rect> &frame,
                                const std::vector<InteractionWindow> &windows) const
{
    if (owner <= 0 || owner == studioPID()) {
        return std::nullopt;
    }
    std::vector<const InteractionWindow *> owned;
    for (const InteractionWindow &w : windows) {
        if (w.owner == owner) {
            owned.push_back(&w);
        }
    }
    if (frame) {
        const InteractionWindow *match = nullptr;
        int matches = 0;
        for (const InteractionWindow *w : owned) {
            if (framesMatch(w->frame, *frame)) {
                match = w;
                ++matches;
            }
        }
        if (matches == 1 && contains(*match)) {
            return *match;
        }
        return std::nullopt;
    }
    for (const InteractionWindow *w : owned) {
        if (!contains(*w)) {
            return std::nullopt;
        }
    }
    if (owned.size() == 1) {
        return owned.front()->layer == 0 ? std::optional(*owned.front()) : std::nullopt;
    }
    if (!normalize) {
        return std::nullopt;
    }
    for (const InteractionWindow *w : owned) {
        if (!normalize(w->frame.origin)
            || !normalize({inside(w->frame.maxX()), inside(w->frame.maxY())})) {
            return std::nullopt;
        }
    }
    for (const InteractionWindow *w : owned) {
        if (w->layer == 0) {
            return *w;
        }
    }
    return std::nullopt;
}

bool InteractionScope::containsEntirely(const Rect &rect, const Rect &frame) const
{
    if (rect.isEmpty() || rect.width() < 0 || rect.height() < 0 || !normalize) {
        return false;
    }
    const Rect r = rect.standardized();
    const Rect f = frame.standardized();
    const bool within = r.minX() >= f.minX() && r.minY() >= f.minY() && r.maxX() <= f.maxX()
                        && r.maxY() <= f.maxY();
    return within && normalize(r.origin) && normalize({inside(r.maxX()), inside(r.maxY())});
}

std::optional<Rect> InteractionScope::normalized(const Rect &rect) const
{
    if (normalizeRect) {
        return normalizeRect(rect);
    }
    if (!normalize || !(rect.width() > 0) || !(rect.height() > 0)) {
        return std::nullopt;
    }
    const auto a = normalize(rect.origin);
    const auto b = normalize({inside(rect.maxX()), inside(rect.maxY())});
    if (!a || !b || !(a->x < b->x) || !(a->y < b->y)) {
        return std::nullopt;
    }
    return Rect(a->x, a->y, b->x - a->x, b->y - a->y);
}

void InteractionFocusContinuity::observe(std::optional<std::uint32_t> frontWindow, double uptime)
{
    if (frontWindow != window || uptime - lastSeen > maximumGap) {
        window = frontWindow;
        since = uptime;
    }
    lastSeen = uptime;
}

} // namespace kestio
