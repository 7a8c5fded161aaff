#include <KestioCapture/RecordingKeyCaption.h>

#include <QString>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace kestio::RecordingKeyCaption {

namespace {

const char *tableCaption(std::uint32_t keysym)
{
    switch (keysym) {
    case XKB_KEY_Return:
        return "↩";
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
        return "⇥";
    case XKB_KEY_space:
    case XKB_KEY_KP_Space:
        return "␣";
    case XKB_KEY_BackSpace:
        return "⌫";
    case XKB_KEY_Escape:
        return "⎋";
    case XKB_KEY_KP_Enter:
        return "⌤";
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return "↖";
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
        return "⇞";
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return "⌦";
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return "↘";
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
        return "⇟";
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return "←";
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return "→";
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return "↓";
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return "↑";
    default:
        return nullptr;
    }
}

bool isPrintable(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return false;
    }
    if (c >= 0xF700 && c <= 0xF8FF) {
        return false;
    }
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

bool isNavigationKey(std::uint32_t keysym)
{
    switch (keysym) {
    case XKB_KEY_Home:
    case XKB_KEY_End:
    case XKB_KEY_Prior:
    case XKB_KEY_Next:
    case XKB_KEY_Left:
    case XKB_KEY_Right:
    case XKB_KEY_Up:
    case XKB_KEY_Down:
    case XKB_KEY_KP_Home:
    case XKB_KEY_KP_End:
    case XKB_KEY_KP_Prior:
    case XKB_KEY_KP_Next:
    case XKB_KEY_KP_Left:
    case XKB_KEY_KP_Right:
    case XKB_KEY_KP_Up:
    case XKB_KEY_KP_Down:
        return true;
    default:
        return false;
    }
}

std::optional<std::string>
label(std::uint32_t keysym, KeyModifiers modifiers, const Characters &characters)
{
    std::string prefix;
    if (modifiers.control) {
        prefix += "⌃";
    }
    if (modifiers.alt) {
        prefix += "⌥";
    }
    if (modifiers.shift) {
        prefix += "⇧";
    }
    if (modifiers.super) {
        prefix += "⌘";
    }
    if (const char *name = tableCaption(keysym)) {
        return prefix + name;
    }
    if (!characters) {
        return std::nullopt;
    }
    const std::optional<std::u32string> text = characters();
    // A level-0 keysym stands for one scalar, so one scalar is one character here.
    if (!text || text->size() != 1 || !isPrintable((*text)[0])) {
        return std::nullopt;
    }
    const char32_t scalar = (*text)[0];
    QString key = QString::fromUcs4(&scalar, 1);
    if (!prefix.empty()) {
        key = key.toUpper();
    }
    return prefix + key.toStdString();
}

} // namespace kestio::RecordingKeyCaption
