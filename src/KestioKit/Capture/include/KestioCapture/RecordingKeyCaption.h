#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The caption text shown for one recorded key press: the held modifiers as glyphs, then a
// fixed name for the special keys or the typed character. Pure functions, any thread.
namespace kestio {

struct KeyModifiers
{
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;

    bool any() const { return control || alt || shift || super; }
    friend bool operator==(const KeyModifiers &, const KeyModifiers &) = default;
};

namespace RecordingKeyCaption {

// The typed text of the key with no modifier applied, in UTF-32, or none.
using Characters = std::function<std::optional<std::u32string>()>;

// `keysym` is the key's level-0 X keysym. None when the key has no table entry and its
// characters are missing, longer than one character, a control or a private-use
// function-key character. The result is UTF-8.
std::optional<std::string>
label(std::uint32_t keysym, KeyModifiers modifiers, const Characters &characters);

// The navigation keys of the typing and selection rules (Home, End, the page and arrow
// keys, their keypad forms too).
bool isNavigationKey(std::uint32_t keysym);

} // namespace RecordingKeyCaption

} // namespace kestio
