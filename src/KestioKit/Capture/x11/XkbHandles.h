#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

// Owning handles of the xcb connection and the xkbcommon objects that the key readers
// (the input recorder and the keyboard layout) each keep for themselves.
namespace kestio::x11 {

struct Disconnect
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
struct ContextUnref
{
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
struct KeymapUnref
{
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct StateUnref
{
    void operator()(xkb_state *state) const { xkb_state_unref(state); }
};

using OwnedConnection = std::unique_ptr<xcb_connection_t, Disconnect>;
using OwnedXkbContext = std::unique_ptr<xkb_context, ContextUnref>;
using OwnedXkbKeymap = std::unique_ptr<xkb_keymap, KeymapUnref>;
using OwnedXkbState = std::unique_ptr<xkb_state, StateUnref>;

} // namespace kestio::x11
