// Key presses as the editor sees them, from real XTEST presses into windows of the test's
// own on a private X server with openbox: the unshifted character through the keyboard
// layout, and the window key filter against focus, dialogs, other windows and menus.
#include <KestioCapture/x11/KeyboardLayout.h>
#include <KestioTestSupport/XServer.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/WindowKeyCommands.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestio {

void PrintTo(const EditorShortcut &shortcut, std::ostream *out)
{
    *out << '{' << shortcut.key.toStdString() << ", " << std::hex << shortcut.modifiers << '}';
}

namespace test {
namespace {

XServer *server = nullptr;

constexpr std::uint64_t kShift = EditorShortcut::kShift;
constexpr std::uint64_t kOption = EditorShortcut::kOption;
constexpr std::uint64_t kCommand = EditorShortcut::kCommand;

EditorShortcut shortcut(const char *key, std::uint64_t modifiers = 0)
{
    return EditorShortcut{QString::fromUtf8(key), modifiers};
}

template<typename Done>
bool runUntil(Done done, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Presses keys through XTEST into whatever has the X input focus.
void press(const std::string &keys)
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "20"};
    std::istringstream words(keys);
    for (std::string key; words >> key;) {
        command.push_back(key);
    }
    server->run(command);
}

// A window of the test's own with the key filter in it; the handler takes the keys
// `takes` accepts and records every press it takes (modifier keys aside).
class KeyWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layout = x11::KeyboardLayout::open();
        ASSERT_TRUE(layout);
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Editor keys"));
        auto *column = new QVBoxLayout(window.get());
        // Only the text field test lets the field take the focus on activation.
        field = new QLineEdit(window.get());
        field->setFocusPolicy(Qt::NoFocus);
        column->addWidget(field);
        keys = new WindowKeyCommands(window.get());
        keys->setKeyboardLayout(
            [this](std::uint32_t code) { return layout->unshiftedCharacter(code); });
        keys->setHandler(WindowKeyCommands::Handler{
            [this](const EditorKeyPress &p) { return !isModifierKey(p.key) && takes(p); },
            [this](const EditorKeyPress &p) {
                taken.push_back(p);
            }});
        window->setGeometry(100, 100, 400, 200);
        window->show();
        activate(*window);
    }

    void TearDown() override
    {
        window.reset();
        server->run({"setxkbmap", "-layout", "us"});
    }

    static void activate(QWidget &widget)
    {
        widget.activateWindow();
        widget.raise();
        ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == &widget; }))
            << "the window manager did not activate the window";
    }

    // The shortcuts of the keys pressed, up to the sentinel F2 that ends each press.
    std::vector<std::optional<EditorShortcut>> shortcutsOf(const std::string &sequence)
    {
        taken.clear();
        press(sequence + " F2");
        const bool ended =
            runUntil([&] { return !taken.empty() && taken.back().key == Qt::Key_F2; });
        EXPECT_TRUE(ended) << "the sentinel never arrived";
        std::vector<std::optional<EditorShortcut>> found;
        for (std::size_t i = 0; i + 1 < taken.size(); ++i) {
            found.push_back(EditorShortcut::fromKeyPress(taken[i]));
        }
        return found;
    }

    std::unique_ptr<x11::KeyboardLayout> layout;
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    WindowKeyCommands *keys = nullptr;
    std::function<bool(const EditorKeyPress &)> takes = [](const EditorKeyPress &) {
        return true;
    };
    std::vector<EditorKeyPress> taken;
};

TEST_F(KeyWindowTest, RealKeyPressesGiveTheirShortcuts)
{
    ASSERT_TRUE(keys->installed());
    struct Case
    {
        std::string keys;
        std::optional<EditorShortcut> expected;
    };
    const std::vector<Case> cases = {
        {"shift+1", shortcut("1", kShift)},
        {"alt+a", shortcut("a", kOption)},
        {"ctrl+z", shortcut("z", kCommand)},
        {"ctrl+shift+z", shortcut("z", kShift | kCommand)},
        {"space", shortcut(" ")},
        {"Left", shortcut("←")},
        {"KP_Left", shortcut("←")},
        {"KP_Right", shortcut("→")},
        {"F12", shortcut("F12")},
        {"Delete", shortcut("⌫")},
        {"BackSpace", shortcut("⌫")},
        {"Escape", std::nullopt},
        {"Tab", std::nullopt},
        {"Return", std::nullopt},
        {"Home", std::nullopt},
        {"Next", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(shortcutsOf(c.keys), std::vector<std::optional<EditorShortcut>>{c.expected});
    }
}

TEST_F(KeyWindowTest, CapsLockLeavesTheLetterUnshifted)
{
    EXPECT_EQ(shortcutsOf("Caps_Lock a Caps_Lock"),
              std::vector<std::optional<EditorShortcut>>{shortcut("a")});
}

// With a Russian group in force, the physical Z and A keys still give z and a, from the
// first group whose key is ASCII, as they do in other desktop programs.
TEST_F(KeyWindowTest, ANonLatinLayoutKeepsShortcutsOnTheirKeys)
{
    server->run({"setxkbmap", "-layout", "ru,us"});
    // The layout change reaches the reader through its own events.
    ASSERT_TRUE(runUntil([&] {
        QApplication::processEvents();
        return shortcutsOf("Cyrillic_ef")
               == std::vector<std::optional<EditorShortcut>>{shortcut("a")};
    }));
    EXPECT_EQ(shortcutsOf("ctrl+Cyrillic_ya"),
              std::vector<std::optional<EditorShortcut>>{shortcut("z", kCommand)});
    EXPECT_EQ(shortcutsOf("shift+1"),
              std::vector<std::optional<EditorShortcut>>{shortcut("1", kShift)});
}

TEST_F(KeyWindowTest, AFocusedTextFieldGetsTheKey)
{
    field->setFocusPolicy(Qt::StrongFocus);
    field->setFocus();
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    taken.clear();
    press("a");
    ASSERT_TRUE(runUntil([&] { return field->text() == QStringLiteral("a"); }));
    EXPECT_TRUE(taken.empty());
}

TEST_F(KeyWindowTest, AWindowModalDialogGetsTheKey)
{
    QDialog dialog(window.get());
    dialog.setWindowModality(Qt::WindowModal);
    auto *dialogField = new QLineEdit(&dialog);
    dialog.show();
    activate(dialog);
    dialogField->setFocus();
    taken.clear();
    press("b");
    ASSERT_TRUE(runUntil([&] { return dialogField->text() == QStringLiteral("b"); }));
    EXPECT_TRUE(taken.empty());
}

TEST_F(KeyWindowTest, AnotherActiveWindowGetsTheKey)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    auto *otherField = new QLineEdit(&other);
    other.setGeometry(600, 100, 300, 100);
    other.show();
    activate(other);
    otherField->setFocus();
    taken.clear();
    press("c");
    ASSERT_TRUE(runUntil([&] { return otherField->text() == QStringLiteral("c"); }));
    EXPECT_TRUE(taken.empty());
}

// Qt fires menu shortcuts before the key press: a key the handler takes never reaches the
// menu's action, and a key it leaves does.
TEST_F(KeyWindowTest, ATakenKeyNeverTriggersTheMenusAction)
{
    auto *bar = new QMenuBar(window.get());
    window->layout()->setMenuBar(bar);
    QAction *undo = bar->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Undo"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    int triggered = 0;
    QObject::connect(undo, &QAction::triggered, [&] { ++triggered; });

    for (const bool handlerTakes : {true, false}) {
        SCOPED_TRACE(handlerTakes);
        takes = [handlerTakes](const EditorKeyPress &p) {
            return p.key != Qt::Key_Z || handlerTakes;
        };
        triggered = 0;
        const std::vector<std::optional<EditorShortcut>> seen = shortcutsOf("ctrl+z");
        EXPECT_EQ(seen.size(), handlerTakes ? 1U : 0U);
        EXPECT_EQ(triggered, handlerTakes ? 0 : 1);
    }
}

TEST_F(KeyWindowTest, TheFilterLivesWhileTheViewIsShown)
{
    EXPECT_TRUE(keys->installed());
    keys->hide();
    EXPECT_FALSE(keys->installed());
    taken.clear();
    press("d F2");
    runUntil([] { return false; }, 300);
    EXPECT_TRUE(taken.empty());
    keys->show();
    EXPECT_TRUE(keys->installed());
    EXPECT_EQ(shortcutsOf("d"), std::vector<std::optional<EditorShortcut>>{shortcut("d")});
}

} // namespace
} // namespace test
} // namespace kestio

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!kestio::test::XServer::available()) {
        std::printf("Xvfb or openbox missing: skipped\n");
        return 0;
    }
    kestio::test::XServer::Options options;
    options.width = 1280;
    options.height = 800;
    kestio::test::XServer server(options);
    kestio::test::server = &server;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
