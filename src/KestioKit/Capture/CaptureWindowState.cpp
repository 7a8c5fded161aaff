#include "KestioCapture/CaptureWindowState.h"

namespace kestio {

namespace {

bool meets(const Rect &r, const Rect &display)
{
    return !r.intersected(display).isEmpty();
}

bool hasArea(const Rect &r)
{
    return r.width() > 0 && r.height() > 0;
}

} // namespace

std::optional<Rect> CaptureBounds::normalized(const Rect &rect) const
{
    const Rect &d = display;
    if (!(d.width() > 0) || !(d.height() > 0)) {
        return std::nullopt;
    }
    const Rect i = rect.intersected(d);
    if (i.isEmpty()) {
        return std::nullopt;
    }
    return Rect((i.minX() - d.minX()) / d.width(),
                (i.minY() - d.minY()) / d.height(),
                i.width() / d.width(),
                i.height() / d.height());
}

std::optional<CaptureWindowState> CaptureWindowState::read(std::uint32_t windowID,
                                                           pid_t owner,
                                                           pid_t target,
                                                           const CaptureBounds &bounds)
{
    const auto snapshot = x11::readSnapshot(x11::Detail::State);
    if (!snapshot) {
        return std::nullopt;
    }
    return fromWindows(snapshot->windows, windowID, owner, target, bounds);
}

CaptureWindowState CaptureWindowState::fromWindows(const std::vector<x11::WindowInfo> &windows,
                                                   std::uint32_t windowID,
                                                   pid_t owner,
                                                   pid_t target,
                                                   const CaptureBounds &bounds)
{
    CaptureWindowState state;
    std::map<std::uint32_t, Rect> screenTargets;
    std::set<std::uint32_t> small;
    bool stillInFront = true;
    const bool displayHasArea = hasArea(bounds.display);
    for (const x11::WindowInfo &w : windows) {
        // The list holds on-screen windows without desktop elements.
        if (!w.onScreen || w.desktopElement) {
            continue;
        }
        const Rect r = w.frame;
        if (w.id == windowID && w.pid == owner) {
            if (displayHasArea && meets(r, bounds.display)) {
                state.windowBounds = bounds.normalized(r).value_or(Rect::null());
                state.selectedWindowFrame = r;
                state.sourceExists = true;
            }
            stillInFront = false;
            if (owner != target) {
                continue;
            }
        } else if (w.pid != target) {
            continue;
        }
        if ((w.alpha && !(*w.alpha > 0)) || r.width() < 24 || r.height() < 12 || !displayHasArea
            || !meets(r, bounds.display)) {
            continue;
        }
        if (stillInFront) {
            state.inFront.insert(w.id);
        }
        screenTargets[w.id] = r;
        if (w.title && *w.title == "Window" && r.width() <= 100 && r.height() <= 28) {
            small.insert(w.id);
        }
    }
    for (std::uint32_t id : small) {
        const Rect r = screenTargets.at(id);
        for (const auto &[otherID, other] : screenTargets) {
            if (otherID != id && other.contains(r) && r.minY() - other.minY() <= 12) {
                screenTargets.erase(id);
                break;
            }
        }
    }
    for (const auto &[id, r] : screenTargets) {
        if (auto n = bounds.normalized(r)) {
            state.targets[id] = *n;
        }
    }
    return state;
}

} // namespace kestio
