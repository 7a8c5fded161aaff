#pragma once

#include <KestioPresentation/AppLanguage.h>

#include <QObject>
#include <QString>
#include <Qt>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QSettings;
class QWidget;

namespace kestio {

// The editor's seven keyboard commands; their order decides matching, duplicate checks and
// the rows of the settings page.
enum class EditorAction {
    PlayPause,
    PreviousFrame,
    NextFrame,
    Undo,
    Redo,
    SelectAll,
    DeleteSelection,
};

inline constexpr std::array<EditorAction, 7> kAllEditorActions = {EditorAction::PlayPause,
                                                                  EditorAction::PreviousFrame,
                                                                  EditorAction::NextFrame,
                                                                  EditorAction::Undo,
                                                                  EditorAction::Redo,
                                                                  EditorAction::SelectAll,
                                                                  EditorAction::DeleteSelection};

// The case name: "playPause" … "deleteSelection".
const char *rawValue(EditorAction action);
std::optional<EditorAction> editorActionFromRawValue(std::string_view text);
// The text key of the action's name.
const char *title(EditorAction action);

// One key press as the editor sees it: Qt's key and modifiers, whether it is an automatic
// repeat, and the character the key gives with no modifier held in the current layout
// (none when the layout cannot say).
struct EditorKeyPress
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat = false;
    std::optional<char32_t> unshifted;
};

// A key combination of an editor command. `modifiers` keeps the stored bit values:
// command is Ctrl, option is Alt, control is Super (Qt's Meta), shift is Shift.
struct EditorShortcut
{
    static constexpr std::uint64_t kShift = 0x20000;
    static constexpr std::uint64_t kControl = 0x40000;
    static constexpr std::uint64_t kOption = 0x80000;
    static constexpr std::uint64_t kCommand = 0x100000;
    static constexpr std::uint64_t kModifierMask = 0x1E0000;

    // One lower-case printable character, an arrow glyph, "⌫", or "F1" … "F35".
    QString key;
    std::uint64_t modifiers = 0;

    static EditorShortcut defaultFor(EditorAction action);

    // The stored bits of Qt's modifiers; the keypad and every other flag never count.
    static std::uint64_t modifierBits(Qt::KeyboardModifiers modifiers);

    // The shortcut of a key press; none for keys that cannot serve (Escape, Tab, Return,
    // Home, End, the page keys, control and private-use characters).
    static std::optional<EditorShortcut> fromKeyPress(const EditorKeyPress &press);

    // "Meta+Ctrl+Alt+Shift+" as set, then the key: letters upper-cased, Space as the word
    // "空格" of the language, looked up now.
    QString displayName(const AppLanguage &language = AppLanguage::current()) const;

    // Whether an action of the menu bar (or menu), searched depth first, disabled and
    // hidden ones included, already uses this combination. Ctrl+Z, Ctrl+Shift+Z and Ctrl+A
    // never conflict.
    bool conflictsWithMenu(const QWidget *menu) const;

    friend bool operator==(const EditorShortcut &, const EditorShortcut &) = default;
};

// The user's changes to the default shortcuts, kept under "editorShortcuts" of a settings
// store as compact UTF-8 JSON. Holds no widget: the editor and the settings page share the
// one instance. Main thread; does not own the settings store.
class EditorShortcuts final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kSettingsKey = "editorShortcuts";

    // Reads the stored overrides: unreadable data gives none, two actions sharing a
    // shortcut give all defaults (the stored data stays until the next change).
    explicit EditorShortcuts(QSettings &settings, QObject *parent = nullptr);

    // The studio's store over QSettings("Kestio", "Kestio"), made on first use.
    static EditorShortcuts &shared();

    // By action raw value; members that name no action are kept but never used.
    const std::map<std::string, EditorShortcut> &overrides() const { return m_overrides; }

    // The override of the action, else its default.
    EditorShortcut operator[](EditorAction action) const;

    // The first action, in action order, whose shortcut this is.
    std::optional<EditorAction> actionFor(const EditorShortcut &shortcut) const;

    // Refused (false, nothing changed) when another action has the shortcut; otherwise the
    // shortcut is recorded (its default removes the override) and the whole stored form is
    // written again.
    bool assign(const EditorShortcut &shortcut, EditorAction action);

    // No overrides, and the stored key removed.
    void restoreDefaults();

Q_SIGNALS:
    void changed();

private:
    void write();
    // The effective shortcuts are matched on every key press of the editor.
    void resolve();

    QSettings &m_settings;
    std::map<std::string, EditorShortcut> m_overrides;
    std::array<EditorShortcut, kAllEditorActions.size()> m_effective;
};

} // namespace kestio
