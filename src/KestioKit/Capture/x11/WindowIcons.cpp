#include "KestioCapture/ApplicationIcons.h"
#include "KestioCapture/ScreenCaptureSources.h"
#include "x11/ApplicationIdentity.h"
#include "x11/XConnection.h"

#include <xcb/composite.h>
#include <xcb/shm.h>

#include <cstring>
#include <vector>

namespace kestio {

namespace {

// A bound on what one window may make us read: 4 MiB of icon data, 1024 pixels a side.
constexpr std::uint32_t kMaxIconLongs = 1024 * 1024;
constexpr std::uint32_t kMaxIconSide = 1024;

} // namespace

QImage ApplicationIcons::largestIcon(std::span<const std::uint32_t> values)
{
    const std::uint32_t *data = values.data();
    const std::size_t longs = values.size();
    QImage best;
    std::size_t at = 0;
    while (longs - at >= 2) {
        const std::uint32_t width = data[at];
        const std::uint32_t height = data[at + 1];
        at += 2;
        if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide
            || std::size_t{width} * height > longs - at) {
            break;
        }
        if (best.isNull()
            || std::size_t{width} * height
                   > static_cast<std::size_t>(best.width()) * best.height()) {
            QImage icon(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
            for (std::uint32_t row = 0; row < height; ++row) {
                std::memcpy(icon.scanLine(static_cast<int>(row)),
                            data + at + std::size_t{row} * width,
                            std::size_t{width} * 4);
            }
            best = std::move(icon);
        }
        at += std::size_t{width} * height;
    }
    return best;
}

QImage ApplicationIcons::largestWindowIcon(pid_t pid)
{
    if (pid <= 0) {
        return {};
    }
    const auto snapshot = x11::readSnapshot(x11::Detail::State);
    x11::XConnection *x = x11::threadConnection();
    if (!snapshot || !x) {
        return {};
    }
    static const char name[] = "_NET_WM_ICON";
    x11::Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x->c, xcb_intern_atom(x->c, 1, sizeof name - 1, name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return {};
    }
    std::vector<xcb_get_property_cookie_t> cookies;
    for (const x11::WindowInfo &window : snapshot->windows) {
        if (window.pid == pid) {
            cookies.push_back(xcb_get_property(x->c,
                                               0,
                                               window.id,
                                               atom->atom,
                                               XCB_ATOM_CARDINAL,
                                               0,
                                               kMaxIconLongs));
        }
    }
    QImage best;
    for (const xcb_get_property_cookie_t cookie : cookies) {
        x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x->c, cookie, nullptr));
        if (!reply || reply->format != 32) {
            continue;
        }
        const auto *values =
            static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        const auto longs = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
        QImage icon = largestIcon({values, longs});
        if (!icon.isNull()
            && (best.isNull()
                || static_cast<qint64>(icon.width()) * icon.height()
                       > static_cast<qint64>(best.width()) * best.height())) {
            best = std::move(icon);
        }
    }
    return best;
}

std::optional<std::string> ApplicationIcons::desktopFileIcon(const std::string &desktopFileID)
{
    return x11::desktopFileIcon(desktopFileID);
}

bool ScreenCaptureSources::canCaptureScreen()
{
    x11::XConnection *x = x11::threadConnection();
    if (!x) {
        return false;
    }
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(x->c, &xcb_shm_id);
    const xcb_query_extension_reply_t *composite = xcb_get_extension_data(x->c, &xcb_composite_id);
    return shm && shm->present && composite && composite->present;
}

} // namespace kestio
