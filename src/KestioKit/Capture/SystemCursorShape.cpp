#include "x11/XConnection.h"

#include <KestioCapture/SystemCursorShape.h>

#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <X11/Xcursor/Xcursor.h>

namespace kestio::SystemCursorShape {

namespace {

struct Named
{
    const char *name;
    DemoCursorShape shape;
};

// Table order decides between equal images.
constexpr std::array<Named, 12> kNames = {{
    {"hand1", DemoCursorShape::Hand},
    {"hand2", DemoCursorShape::Hand},
    {"pointer", DemoCursorShape::Hand},
    {"pointing_hand", DemoCursorShape::Hand},
    {"openhand", DemoCursorShape::Hand},
    {"closedhand", DemoCursorShape::Hand},
    {"grab", DemoCursorShape::Hand},
    {"grabbing", DemoCursorShape::Hand},
    {"xterm", DemoCursorShape::IBeam},
    {"text", DemoCursorShape::IBeam},
    {"ibeam", DemoCursorShape::IBeam},
    {"vertical-text", DemoCursorShape::IBeam},
}};

struct ThemeImage
{
    DemoCursorShape shape;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

const std::vector<ThemeImage> &themeImages(int size)
{
    static std::map<int, std::vector<ThemeImage>> cache;
    auto [it, inserted] = cache.try_emplace(size);
    if (!inserted) {
        return it->second;
    }
    const char *theme = std::getenv("XCURSOR_THEME");
    for (const Named &entry : kNames) {
        XcursorImage *image = XcursorLibraryLoadImage(entry.name, theme, size);
        if (!image) {
            continue;
        }
        ThemeImage loaded{entry.shape, int(image->width), int(image->height), {}};
        loaded.pixels.assign(image->pixels,
                             image->pixels + std::size_t(image->width) * image->height);
        XcursorImageDestroy(image);
        it->second.push_back(std::move(loaded));
    }
    return it->second;
}

} // namespace

std::optional<DemoCursorShape> shapeForName(std::string_view name)
{
    for (const Named &entry : kNames) {
        if (name == entry.name) {
            return entry.shape;
        }
    }
    return std::nullopt;
}

std::optional<DemoCursorShape> current()
{
    x11::XConnection *connection = x11::threadConnection();
    if (!connection) {
        return std::nullopt;
    }
    xcb_connection_t *c = connection->c;
    if (!connection->hasCursorNames) {
        x11::Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 6, 0), nullptr));
        connection->hasCursorNames = version && version->major_version >= 2;
    }
    if (!*connection->hasCursorNames) {
        return std::nullopt;
    }
    x11::Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> cursor(
        xcb_xfixes_get_cursor_image_and_name_reply(c,
                                                   xcb_xfixes_get_cursor_image_and_name(c),
                                                   nullptr));
    if (!cursor) {
        return std::nullopt;
    }
    const int nameLength = xcb_xfixes_get_cursor_image_and_name_name_length(cursor.get());
    if (nameLength > 0) {
        const std::string name(xcb_xfixes_get_cursor_image_and_name_name(cursor.get()),
                               std::size_t(nameLength));
        if (const std::optional<DemoCursorShape> shape = shapeForName(name)) {
            return shape;
        }
    }
    const int width = cursor->width;
    const int height = cursor->height;
    const std::uint32_t *pixels = xcb_xfixes_get_cursor_image_and_name_cursor_image(cursor.get());
    const int count = xcb_xfixes_get_cursor_image_and_name_cursor_image_length(cursor.get());
    if (!pixels || count != width * height || count == 0) {
        return std::nullopt;
    }
    for (const ThemeImage &image : themeImages(std::max(width, height))) {
        if (image.width == width && image.height == height
            && std::equal(image.pixels.begin(), image.pixels.end(), pixels)) {
            return image.shape;
        }
    }
    return std::nullopt;
}

} // namespace kestio::SystemCursorShape
