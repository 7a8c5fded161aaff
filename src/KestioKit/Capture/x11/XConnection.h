#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace kestio::x11 {

struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
// Every XCB reply is owned by one of these.
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The atoms the window model reads, interned once per connection.
struct Atoms
{
    xcb_atom_t netClientListStacking, netClientList, netCurrentDesktop, netWmDesktop, netWmState,
        netWmStateHidden, netWmWindowType, netWmWindowOpacity, netWmName, netWmPid, utf8String,
        gtkFrameExtents, gtkApplicationID, kdeDesktopFile, wmState, typeDesktop, typeDock,
        typeToolbar, typeMenu, typeUtility, typeSplash, typeDialog, typeDropdown, typePopup,
        typeTooltip, typeNotification, typeCombo, typeDnd, typeNormal;
};

// One thread's connection to the X server of $DISPLAY. Owned by that thread.
struct XConnection
{
    xcb_connection_t *c = nullptr;
    std::string display;
    xcb_window_t root = XCB_NONE;
    // The number of the default screen, whose root `root` is.
    int screen = 0;
    Atoms atoms{};
    bool hasRes = false;
    bool hasMonitors = false;
    // XFixes 2 or later, asked once: the extension needs its version query first.
    std::optional<bool> hasCursorNames;

    ~XConnection();
};

// The calling thread's connection, made or made again as needed; null without a server.
XConnection *threadConnection();

} // namespace kestio::x11
