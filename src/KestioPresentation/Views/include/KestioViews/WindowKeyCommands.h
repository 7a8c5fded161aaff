#pragma once

#include <KestioViews/EditorShortcuts.h>

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

namespace kestio {

// The character a key gives with no modifier held, by the event's native scan code (the X
// keycode on xcb); none when the layout cannot say. Handed over by the shell.
using KeyboardLayout = std::function<std::optional<char32_t>(std::uint32_t nativeScanCode)>;

// Offers the key presses of its window to a handler before anything else sees them: an
// invisible, zero-size child placed in the window, which filters the application's events
// while it is shown. Qt fires menu shortcuts before the key press itself, so the filter
// claims the shortcut override exactly when the handler would take the key, and acts on
// the key press that follows. Keys go on when the window is not the active one, a
// window-modal dialog of it is shown, or a text field has the focus.
//
// Main thread. Owns nothing but its handler; the filter holds it weakly.
class WindowKeyCommands final : public QWidget
{
    Q_OBJECT

public:
    struct Handler
    {
        // Whether the key would be taken; no side effects.
        std::function<bool(const EditorKeyPress &)> matches;
        // Takes a key that matches.
        std::function<void(const EditorKeyPress &)> perform;
    };

    explicit WindowKeyCommands(QWidget *parent = nullptr);
    ~WindowKeyCommands() override;

    void setHandler(std::optional<Handler> handler);
    void setKeyboardLayout(KeyboardLayout layout);

    // The press of an event as the editor sees it, its unshifted character looked up now.
    EditorKeyPress keyPress(const QKeyEvent &event) const;

    bool installed() const { return m_filter != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Filter;

    // What identifies one key event of the window.
    struct Offer
    {
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
        std::uint32_t nativeScanCode = 0;
        std::uint64_t timestamp = 0;

        bool sameKey(const Offer &other) const
        {
            return key == other.key && modifiers == other.modifiers
                   && autoRepeat == other.autoRepeat && nativeScanCode == other.nativeScanCode
                   && timestamp == other.timestamp;
        }
        friend bool operator==(const Offer &, const Offer &) = default;
    };
    struct Matched
    {
        Offer offer;
        EditorKeyPress press;
        bool matches = false;
    };

    // The filter's conditions: the host's window is the active one, shows no
    // window-modal dialog, and no text field has the focus.
    bool offersKeysOf(QObject *receiver) const;
    bool handle(QObject *receiver, QKeyEvent &event);
    void install();
    void uninstall();

    std::optional<Handler> m_handler;
    KeyboardLayout m_layout;
    Filter *m_filter = nullptr;
    // The last key event judged (compared by address, never dereferenced) and its answer.
    const QEvent *m_lastEvent = nullptr;
    std::optional<Matched> m_last;
};

} // namespace kestio
