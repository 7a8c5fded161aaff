#include "x11/XConnection.h"

#include <KestioCapture/x11/CompositingManager.h>

#include <string>

namespace kestio::x11 {

bool compositingManagerRunning()
{
    XConnection *conn = threadConnection();
    if (!conn) {
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(conn->screen);
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        conn->c,
        xcb_intern_atom(conn->c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    if (!atom || atom->atom == XCB_NONE) {
        return false;
    }
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(conn->c,
                                      xcb_get_selection_owner(conn->c, atom->atom),
                                      nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace kestio::x11
