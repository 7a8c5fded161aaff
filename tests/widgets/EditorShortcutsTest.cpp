#include <KestioTestSupport/TempDir.h>
#include <KestioViews/EditorShortcuts.h>

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio {

void PrintTo(const EditorShortcut &shortcut, std::ostream *out)
{
    *out << '{' << shortcut.key.toStdString() << ", " << std::hex << shortcut.modifiers << '}';
}

namespace test {
namespace {

constexpr std::uint64_t kShift = EditorShortcut::kShift;
constexpr std::uint64_t kControl = EditorShortcut::kControl;
constexpr std::uint64_t kOption = EditorShortcut::kOption;
constexpr std::uint64_t kCommand = EditorShortcut::kCommand;

EditorShortcut shortcut(const char *key, std::uint64_t modifiers = 0)
{
    return EditorShortcut{QString::fromUtf8(key), modifiers};
}

// A settings file of its own in a temporary folder.
class EditorShortcutsTest : public ::testing::Test
{
protected:
    std::unique_ptr<QSettings> openSettings()
    {
        return std::make_unique<QSettings>(QString::fromStdString((dir / "settings.ini").string()),
                                           QSettings::IniFormat);
    }

    void store(const QByteArray &bytes)
    {
        settings->setValue(QString::fromLatin1(EditorShortcuts::kSettingsKey), bytes);
    }

    QVariant stored() const
    {
        return settings->value(QString::fromLatin1(EditorShortcuts::kSettingsKey));
    }

    std::vector<EditorShortcut> effective(const EditorShortcuts &shortcuts) const
    {
        std::vector<EditorShortcut> all;
        for (const EditorAction action : kAllEditorActions) {
            all.push_back(shortcuts[action]);
        }
        return all;
    }

    std::vector<EditorShortcut> defaults() const
    {
        std::vector<EditorShortcut> all;
        for (const EditorAction action : kAllEditorActions) {
            all.push_back(EditorShortcut::defaultFor(action));
        }
        return all;
    }

    TempDir dir;
    std::unique_ptr<QSettings> settings = openSettings();
};

TEST_F(EditorShortcutsTest, TheDefaultsInActionOrder)
{
    const std::vector<EditorShortcut> expected = {shortcut(" "),
                                                  shortcut("←"),
                                                  shortcut("→"),
                                                  shortcut("z", kCommand),
                                                  shortcut("z", kShift | kCommand),
                                                  shortcut("a", kCommand),
                                                  shortcut("⌫")};
    EXPECT_EQ(defaults(), expected);
    const std::vector<std::string> names =
        {"playPause", "previousFrame", "nextFrame", "undo", "redo", "selectAll", "deleteSelection"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rawValue(kAllEditorActions[i]), names[i]);
        EXPECT_EQ(editorActionFromRawValue(names[i]), kAllEditorActions[i]);
    }
    EXPECT_EQ(editorActionFromRawValue("zoomIn"), std::nullopt);
}

TEST_F(EditorShortcutsTest, LoadingStoredData)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> bytes;
        std::map<std::string, EditorShortcut> overrides;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, {}},
        {"not JSON", QByteArray("{\"undo\":"), {}},
        {"not an object", QByteArray("[]"), {}},
        {"a key of the wrong type", QByteArray(R"({"undo":{"key":1,"modifiers":0}})"), {}},
        {"a missing member", QByteArray(R"({"undo":{"key":"u"}})"), {}},
        {"negative modifiers", QByteArray(R"({"undo":{"key":"u","modifiers":-1}})"), {}},
        {"redo on undo's default", QByteArray(R"({"redo":{"key":"z","modifiers":1048576}})"), {}},
        {"an override and an unknown member",
         QByteArray(
             R"({"zoomIn":{"key":"i","modifiers":0},"undo":{"key":"u","modifiers":1048576}})"),
         {{"undo", shortcut("u", kCommand)}, {"zoomIn", shortcut("i")}}},
        {"taken as it stands",
         QByteArray(R"({"undo":{"key":"U","modifiers":1}})"),
         {{"undo", shortcut("U", 1)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings->clear();
        if (c.bytes) {
            store(*c.bytes);
        }
        const EditorShortcuts shortcuts(*settings);
        EXPECT_EQ(shortcuts.overrides(), c.overrides);
        const auto undo = c.overrides.find("undo");
        EXPECT_EQ(shortcuts[EditorAction::Undo],
                  undo != c.overrides.end() ? undo->second
                                            : EditorShortcut::defaultFor(EditorAction::Undo));
        // Loading never writes.
        if (c.bytes) {
            EXPECT_EQ(stored().toByteArray(), *c.bytes);
        } else {
            EXPECT_FALSE(stored().isValid());
        }
    }
}

TEST_F(EditorShortcutsTest, AssigningKeepsTheSevenShortcutsDistinct)
{
    EditorShortcuts shortcuts(*settings);
    QSignalSpy changes(&shortcuts, &EditorShortcuts::changed);

    // A key another action holds is refused and nothing is written.
    EXPECT_FALSE(shortcuts.assign(shortcut("⌫"), EditorAction::PlayPause));
    EXPECT_FALSE(shortcuts.assign(shortcut("z", kCommand), EditorAction::Redo));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(stored().isValid());

    // Its own default back removes the override and leaves an empty object.
    ASSERT_TRUE(shortcuts.assign(shortcut("u", kCommand), EditorAction::Undo));
    EXPECT_EQ(stored().toByteArray(), QByteArray(R"({"undo":{"key":"u","modifiers":1048576}})"));
    ASSERT_TRUE(shortcuts.assign(shortcut("z", kCommand), EditorAction::Undo));
    EXPECT_TRUE(shortcuts.overrides().empty());
    EXPECT_EQ(stored().toByteArray(), QByteArray("{}"));
    // The shortcut an action already has is taken again and written again.
    settings->remove(QString::fromLatin1(EditorShortcuts::kSettingsKey));
    EXPECT_TRUE(shortcuts.assign(shortcut("a", kCommand), EditorAction::SelectAll));
    EXPECT_EQ(stored().toByteArray(), QByteArray("{}"));
    EXPECT_EQ(changes.count(), 3);

    // A swap goes through a free key.
    ASSERT_TRUE(shortcuts.assign(shortcut("F5"), EditorAction::PlayPause));
    ASSERT_TRUE(shortcuts.assign(shortcut(" "), EditorAction::DeleteSelection));
    ASSERT_TRUE(shortcuts.assign(shortcut("⌫"), EditorAction::PlayPause));
    EXPECT_EQ(shortcuts[EditorAction::PlayPause], shortcut("⌫"));
    EXPECT_EQ(shortcuts[EditorAction::DeleteSelection], shortcut(" "));
    EXPECT_EQ(shortcuts.actionFor(shortcut(" ")), EditorAction::DeleteSelection);

    // The written bytes read back in a new store over a new settings object.
    settings->sync();
    const std::unique_ptr<QSettings> reopened = openSettings();
    const EditorShortcuts again(*reopened);
    EXPECT_EQ(effective(again), effective(shortcuts));
    EXPECT_EQ(again.overrides(), shortcuts.overrides());

    shortcuts.restoreDefaults();
    EXPECT_TRUE(shortcuts.overrides().empty());
    EXPECT_EQ(effective(shortcuts), defaults());
    EXPECT_FALSE(stored().isValid());
    EXPECT_EQ(changes.count(), 7);
}

TEST_F(EditorShortcutsTest, AnAssignmentReplacesUnreadableData)
{
    store(QByteArray(
        R"({"redo":{"key":"z","modifiers":1048576},"zoomIn":{"key":"i","modifiers":0}})"));
    EditorShortcuts shortcuts(*settings);
    ASSERT_TRUE(shortcuts.assign(shortcut("r", kCommand), EditorAction::Redo));
    EXPECT_EQ(stored().toByteArray(), QByteArray(R"({"redo":{"key":"r","modifiers":1048576}})"));
}

TEST(EditorShortcutNames, DisplayNamesInBothLanguages)
{
    struct Case
    {
        EditorShortcut shortcut;
        const char *chinese;
        const char *english;
    };
    const std::vector<Case> cases = {
        {shortcut(" "), "空格", "Space"},
        {shortcut("←"), "←", "←"},
        {shortcut("→"), "→", "→"},
        {shortcut("z", kCommand), "Ctrl+Z", "Ctrl+Z"},
        {shortcut("z", kShift | kCommand), "Ctrl+Shift+Z", "Ctrl+Shift+Z"},
        {shortcut("a", kCommand), "Ctrl+A", "Ctrl+A"},
        {shortcut("⌫"), "⌫", "⌫"},
        {shortcut("1", kShift), "Shift+1", "Shift+1"},
        {shortcut("a", kOption), "Alt+A", "Alt+A"},
        {shortcut("a", kShift | kControl | kOption | kCommand),
         "Meta+Ctrl+Alt+Shift+A",
         "Meta+Ctrl+Alt+Shift+A"},
        {shortcut(" ", kShift), "Shift+空格", "Shift+Space"},
        {shortcut("F5"), "F5", "F5"},
        // Bits outside the four never show.
        {shortcut("x", 0x10000 | 0x800000), "X", "X"},
    };
    AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(c.shortcut.displayName(AppLanguage::simplifiedChinese()),
                  QString::fromUtf8(c.chinese));
        EXPECT_EQ(c.shortcut.displayName(AppLanguage::english()), QString::fromUtf8(c.english));
    }
}

TEST(EditorShortcutKeys, KeyPressesToShortcuts)
{
    struct Case
    {
        const char *name;
        EditorKeyPress press;
        std::optional<EditorShortcut> expected;
    };
    const Qt::KeyboardModifiers none;
    const std::vector<Case> cases = {
        {"Shift+1 by its unshifted key",
         {Qt::Key_Exclam, Qt::ShiftModifier, false, U'1'},
         shortcut("1", kShift)},
        {"Alt+A", {Qt::Key_A, Qt::AltModifier, false, U'a'}, shortcut("a", kOption)},
        {"Caps Lock with A", {Qt::Key_A, none, false, U'a'}, shortcut("a")},
        {"an upper-case layout character", {Qt::Key_A, none, false, U'A'}, shortcut("a")},
        {"Ctrl+Z", {Qt::Key_Z, Qt::ControlModifier, false, U'z'}, shortcut("z", kCommand)},
        {"Super+Z", {Qt::Key_Z, Qt::MetaModifier, false, U'z'}, shortcut("z", kControl)},
        {"Space", {Qt::Key_Space, none, false, U' '}, shortcut(" ")},
        {"a keypad arrow", {Qt::Key_Left, Qt::KeypadModifier, false, std::nullopt}, shortcut("←")},
        {"Shift+Up", {Qt::Key_Up, Qt::ShiftModifier, false, std::nullopt}, shortcut("↑", kShift)},
        {"Down", {Qt::Key_Down, none, false, std::nullopt}, shortcut("↓")},
        {"Right", {Qt::Key_Right, none, false, std::nullopt}, shortcut("→")},
        {"Backspace", {Qt::Key_Backspace, none, false, U'\b'}, shortcut("⌫")},
        {"Delete", {Qt::Key_Delete, none, false, U'\x7f'}, shortcut("⌫")},
        {"F12", {Qt::Key_F12, none, false, std::nullopt}, shortcut("F12")},
        {"F35", {Qt::Key_F35, none, false, std::nullopt}, shortcut("F35")},
        {"Escape", {Qt::Key_Escape, none, false, U'\x1b'}, std::nullopt},
        {"Tab", {Qt::Key_Tab, none, false, U'\t'}, std::nullopt},
        {"Return", {Qt::Key_Return, none, false, U'\r'}, std::nullopt},
        {"Home", {Qt::Key_Home, none, false, std::nullopt}, std::nullopt},
        {"Page Down", {Qt::Key_PageDown, none, false, std::nullopt}, std::nullopt},
        {"a private-use character", {Qt::Key_unknown, none, false, U'\xE000'}, std::nullopt},
        {"a control character", {Qt::Key_unknown, none, false, U'\x01'}, std::nullopt},
        {"no character", {Qt::Key_unknown, none, false, std::nullopt}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditorShortcut::fromKeyPress(c.press), c.expected);
    }
}

TEST(EditorShortcutMenus, ConflictsWithTheMenuBar)
{
    QMenuBar bar;
    QMenu *file = bar.addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Close"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    file->addAction(QStringLiteral("Undo"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    file->addAction(QStringLiteral("Redo"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    file->addAction(QStringLiteral("All"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    QMenu *window = file->addMenu(QStringLiteral("Window"));
    window->addAction(QStringLiteral("Close All"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+W")));
    QAction *disabled = window->addAction(QStringLiteral("Export"));
    disabled->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    disabled->setEnabled(false);
    QAction *hidden = window->addAction(QStringLiteral("Help"));
    hidden->setShortcuts(
        {QKeySequence(QStringLiteral("F1")), QKeySequence(QStringLiteral("Alt+H"))});
    hidden->setVisible(false);
    // A menu's own shortcut is not looked at, only its items'.
    window->menuAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));

    struct Case
    {
        EditorShortcut shortcut;
        bool conflicts;
    };
    const std::vector<Case> cases = {
        {shortcut("w", kCommand), true},
        {shortcut("w", kShift | kCommand), true},
        {shortcut("e", kCommand), true},
        {shortcut("F1"), true},
        {shortcut("h", kOption), true},
        {shortcut("w"), false},
        {shortcut("w", kOption | kCommand), false},
        {shortcut("m", kCommand), false},
        {shortcut("z", kCommand), false},
        {shortcut("z", kShift | kCommand), false},
        {shortcut("a", kCommand), false},
        {shortcut("q", kCommand), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortcut.displayName(AppLanguage::english()).toStdString());
        EXPECT_EQ(c.shortcut.conflictsWithMenu(&bar), c.conflicts);
    }
    EXPECT_FALSE(shortcut("w", kCommand).conflictsWithMenu(nullptr));
}

} // namespace
} // namespace test
} // namespace kestio
