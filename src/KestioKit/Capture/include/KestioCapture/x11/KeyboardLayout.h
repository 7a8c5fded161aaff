#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace kestio::x11 {

// The characters keys give with no modifier held, from the X server's keymap through
// xkbcommon, followed as the layout or its group changes. The studio's shortcuts are
// matched on these, as a key event's own text is the shifted symbol. Main thread; owns a
// connection of its own to $DISPLAY.
class KeyboardLayout final
{
public:
    // None without an X server or its keyboard extension.
    static std::unique_ptr<KeyboardLayout> open();
    ~KeyboardLayout();

    // The level-0 character of an X keycode in the current group; when that is no
    // printable ASCII character (a Cyrillic or Greek group), that of the first group whose
    // level-0 character is, so shortcuts stay on their physical keys. None for keys that
    // give no character (Home, the function keys) and unknown keycodes.
    std::optional<char32_t> unshiftedCharacter(std::uint32_t keycode);

private:
    struct Impl;
    explicit KeyboardLayout(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio::x11
