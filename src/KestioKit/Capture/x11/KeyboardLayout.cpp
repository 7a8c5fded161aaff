#include "x11/XkbHandles.h"

#include <KestioCapture/x11/KeyboardLayout.h>

#include <xcb/xcb.h>
// xcb/xkb.h names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace kestio::x11 {

namespace {

bool isPrintableAscii(std::uint32_t scalar)
{
    return scalar >= 0x20 && scalar < 0x7F;
}

} // namespace

struct KeyboardLayout::Impl
{
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    std::uint8_t xkbEventBase = 0;
    std::int32_t device = -1;
    std::unique_ptr<xkb_context, ContextUnref> context;
    std::unique_ptr<xkb_keymap, KeymapUnref> keymap;
    std::unique_ptr<xkb_state, StateUnref> state;

    xcb_connection_t *c() const { return connection.get(); }

    bool reloadKeymap()
    {
        keymap.reset(xkb_x11_keymap_new_from_device(context.get(),
                                                    c(),
                                                    device,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS));
        state.reset(keymap ? xkb_x11_state_new_from_device(keymap.get(), c(), device) : nullptr);
        return state != nullptr;
    }

    // Only the keymap and the group matter here; the modifiers are Qt's.
    void selectEvents()
    {
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY
                                         | XCB_XKB_EVENT_TYPE_MAP_NOTIFY
                                         | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr std::uint16_t mapParts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
            | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
            | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        constexpr std::uint16_t stateParts = XCB_XKB_STATE_PART_GROUP_BASE
                                             | XCB_XKB_STATE_PART_GROUP_LATCH
                                             | XCB_XKB_STATE_PART_GROUP_LOCK;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = stateParts;
        details.stateDetails = stateParts;
        xcb_xkb_select_events_aux(c(),
                                  static_cast<xcb_xkb_device_spec_t>(device),
                                  events,
                                  0,
                                  0,
                                  mapParts,
                                  mapParts,
                                  &details);
        xcb_flush(c());
    }

    // Applies the layout changes the server reported since the last question.
    void catchUp()
    {
        bool reload = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c())) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (xkbEventBase != 0 && type == xkbEventBase) {
                // Every XKB event carries its own type in the second byte.
                const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t *>(event)[1];
                if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                    reload = true;
                } else if (xkbType == XCB_XKB_STATE_NOTIFY && state) {
                    const auto *notify =
                        reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event);
                    xkb_state_update_mask(state.get(),
                                          notify->baseMods,
                                          notify->latchedMods,
                                          notify->lockedMods,
                                          xkb_layout_index_t(notify->baseGroup),
                                          xkb_layout_index_t(notify->latchedGroup),
                                          xkb_layout_index_t(notify->lockedGroup));
                }
            }
            std::free(event);
        }
        // A new keymap's state is read whole, group included.
        if (reload) {
            reloadKeymap();
        }
    }

    std::uint32_t levelZero(xkb_keycode_t code, xkb_layout_index_t layout) const
    {
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), code, layout, 0, &syms);
        return count >= 1 && syms ? xkb_keysym_to_utf32(syms[0]) : 0;
    }
};

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

KeyboardLayout::~KeyboardLayout() = default;

std::unique_ptr<KeyboardLayout> KeyboardLayout::open()
{
    auto impl = std::make_unique<Impl>();
    impl->connection.reset(xcb_connect(nullptr, nullptr));
    if (!impl->connection || xcb_connection_has_error(impl->c())) {
        return nullptr;
    }
    if (!xkb_x11_setup_xkb_extension(impl->c(),
                                     XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                     nullptr,
                                     nullptr,
                                     &impl->xkbEventBase,
                                     nullptr)) {
        return nullptr;
    }
    impl->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    impl->device = xkb_x11_get_core_keyboard_device_id(impl->c());
    if (!impl->context || impl->device < 0) {
        return nullptr;
    }
    // Selected before the keymap is read, so no change falls in between.
    impl->selectEvents();
    if (!impl->reloadKeymap()) {
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl)));
}

std::optional<char32_t> KeyboardLayout::unshiftedCharacter(std::uint32_t keycode)
{
    Impl &impl = *m_impl;
    if (xcb_connection_has_error(impl.c())) {
        return std::nullopt;
    }
    impl.catchUp();
    if (!impl.state) {
        return std::nullopt;
    }
    const xkb_keycode_t code = keycode;
    const xkb_layout_index_t current = xkb_state_key_get_layout(impl.state.get(), code);
    if (current == XKB_LAYOUT_INVALID) {
        return std::nullopt;
    }
    const std::uint32_t own = impl.levelZero(code, current);
    if (!isPrintableAscii(own)) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(impl.keymap.get(), code);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const std::uint32_t other = impl.levelZero(code, layout);
            if (isPrintableAscii(other)) {
                return static_cast<char32_t>(other);
            }
        }
    }
    if (own == 0) {
        return std::nullopt;
    }
    return static_cast<char32_t>(own);
}

} // namespace kestio::x11
