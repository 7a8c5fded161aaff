#pragma once

class QAbstractButton;

namespace kestio {

// How a push button is drawn by the studio's widget style. Every button is a secondary
// (bordered, neutral) one unless it asks for the primary-action look; the style reads the
// choice from the button itself, so buttons added later need no call.
namespace StudioSecondaryButtonStyle {

// Gives `button` the ordinary look back: bordered, neutral, the window's tint cleared.
void apply(QAbstractButton *button);
// True when the button is drawn filled with the action colour.
bool isProminent(const QAbstractButton *button);

} // namespace StudioSecondaryButtonStyle

// The primary-action look for a QPushButton: bordered prominent, large, semibold, filled
// with StudioStyle::actionFill() and white text, pressed by Return as by Space (the
// empty-list placeholder's button, the editor's export). Returns the button.
template<typename Button>
Button *studioPrimaryAction(Button *button);

namespace detail {
void makePrimaryAction(QAbstractButton *button);
}

template<typename Button>
Button *studioPrimaryAction(Button *button)
{
    detail::makePrimaryAction(button);
    return button;
}

} // namespace kestio
