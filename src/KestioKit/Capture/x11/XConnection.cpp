#include "x11/XConnection.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <array>
#include <cstring>

#include <poll.h>

namespace kestio::x11 {

XConnection::~XConnection()
{
    if (c) {
        xcb_disconnect(c);
    }
}

namespace {

std::unique_ptr<XConnection> connect(const std::string &display)
{
    auto conn = std::make_unique<XConnection>();
    int screenNumber = 0;
    conn->c = xcb_connect(display.c_str(), &screenNumber);
    conn->display = display;
    if (xcb_connection_has_error(conn->c)) {
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(conn->c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (!screens.rem) {
        return nullptr;
    }
    conn->root = screens.data->root;
    conn->screen = screenNumber;

    static constexpr std::array names{"_NET_CLIENT_LIST_STACKING",
                                      "_NET_CLIENT_LIST",
                                      "_NET_CURRENT_DESKTOP",
                                      "_NET_WM_DESKTOP",
                                      "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN",
                                      "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_OPACITY",
                                      "_NET_WM_NAME",
                                      "_NET_WM_PID",
                                      "UTF8_STRING",
                                      "_GTK_FRAME_EXTENTS",
                                      "_GTK_APPLICATION_ID",
                                      "_KDE_NET_WM_DESKTOP_FILE",
                                      "WM_STATE",
                                      "_NET_WM_WINDOW_TYPE_DESKTOP",
                                      "_NET_WM_WINDOW_TYPE_DOCK",
                                      "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                      "_NET_WM_WINDOW_TYPE_MENU",
                                      "_NET_WM_WINDOW_TYPE_UTILITY",
                                      "_NET_WM_WINDOW_TYPE_SPLASH",
                                      "_NET_WM_WINDOW_TYPE_DIALOG",
                                      "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                                      "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                      "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                      "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                      "_NET_WM_WINDOW_TYPE_COMBO",
                                      "_NET_WM_WINDOW_TYPE_DND",
                                      "_NET_WM_WINDOW_TYPE_NORMAL"};
    static_assert(names.size() * sizeof(xcb_atom_t) == sizeof(Atoms));
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] =
            xcb_intern_atom(conn->c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    }
    const auto resVersion = xcb_res_query_version(conn->c, 1, 2);
    const auto randrVersion = xcb_randr_query_version(conn->c, 1, 5);
    std::array<xcb_atom_t, names.size()> values{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(conn->c, cookies[i], nullptr));
        values[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    std::memcpy(&conn->atoms, values.data(), sizeof(Atoms));
    Reply<xcb_res_query_version_reply_t> res(
        xcb_res_query_version_reply(conn->c, resVersion, nullptr));
    conn->hasRes =
        res && (res->server_major > 1 || (res->server_major == 1 && res->server_minor >= 2));
    Reply<xcb_randr_query_version_reply_t> randr(
        xcb_randr_query_version_reply(conn->c, randrVersion, nullptr));
    conn->hasMonitors =
        randr
        && (randr->major_version > 1 || (randr->major_version == 1 && randr->minor_version >= 5));
    return conn;
}

} // namespace

XConnection *threadConnection()
{
    thread_local std::unique_ptr<XConnection> conn;
    const char *display = std::getenv("DISPLAY");
    const std::string wanted = display ? display : "";
    if (conn) {
        // A server that went away shows only once its socket is read.
        pollfd p{xcb_get_file_descriptor(conn->c), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(conn->c)) {
                std::free(event);
            }
        }
    }
    if (conn && (conn->display != wanted || xcb_connection_has_error(conn->c))) {
        conn.reset();
    }
    if (!conn) {
        conn = connect(wanted);
    }
    return conn.get();
}

} // namespace kestio::x11
