#include "../unit/KestioPresentation/StudioModelTesting.h"
#include "KitTesting.h"

#include <KestioPresentation/AppUpdates.h>
#include <KestioPresentation/LoginItem.h>
#include <KestioTestSupport/FakeUpdater.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/ShortcutSettingsView.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioSettingsView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestio {
namespace {

using test::findByIdentifier;
using test::settle;

// A login item that answers what the test says and counts the calls.
class FakeLoginItem final : public LoginItem
{
public:
    Status status() const override { return current; }
    bool registerItem() override
    {
        ++registers;
        if (succeeds) {
            current = Status::Enabled;
        }
        return succeeds;
    }
    bool unregisterItem() override
    {
        ++unregisters;
        if (succeeds) {
            current = Status::NotRegistered;
        }
        return succeeds;
    }
    std::filesystem::path managementFolder() const override { return "/tmp/autostart"; }

    Status current = Status::NotRegistered;
    bool succeeds = true;
    int registers = 0;
    int unregisters = 0;
};

// A window painted in the canvas colour, standing for the open studio window.
class CanvasWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), StudioStyle::canvas());
    }
};

class StudioSettingsViewTest : public test::KitTest
{
protected:
    void SetUp() override
    {
        test::KitTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        ASSERT_TRUE(m_store.isValid());
        settings = std::make_unique<QSettings>(m_store.filePath(QStringLiteral("s.ini")),
                                               QSettings::IniFormat);
        shortcuts = std::make_unique<EditorShortcuts>(*settings);
        shell = std::make_shared<test::FakeStudioShell>();
        login = std::make_shared<FakeLoginItem>();
        services.shell = shell;
        services.loginItem = login;
        services.revealFile = [this](const std::filesystem::path &path) {
            revealed.push_back(path);
        };
    }

    void TearDown() override
    {
        delete window.data();
        settle();
        updates.reset();
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        applyInterfaceLanguage();
        test::KitTest::TearDown();
    }

    void giveUpdater(std::optional<bool> canCheck, bool automatic)
    {
        auto owned = std::make_unique<test::FakeUpdater>(&updaterCalls);
        owned->report(canCheck, automatic, automatic);
        updater = owned.get();
        updates = std::make_unique<AppUpdates>(std::move(owned));
        services.updates = updates.get();
    }

    StudioSettingsView *open()
    {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        view = new StudioSettingsView(services, *shortcuts, window);
        layout->addWidget(view);
        EXPECT_TRUE(test::showAndWait(window));
        settle();
        return view;
    }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        return findByIdentifier<T>(window, QString::fromUtf8(identifier));
    }

    QStringList menuOf(const char *identifier)
    {
        QStringList texts;
        for (QAction *action : find<QToolButton>(identifier)->menu()->actions()) {
            texts.push_back(action->text()
                            + (action->isChecked() ? QStringLiteral("*") : QString()));
        }
        return texts;
    }

    void choose(const char *identifier, const char *raw)
    {
        for (QAction *action : find<QToolButton>(identifier)->menu()->actions()) {
            if (action->objectName() == QString::fromLatin1(raw)) {
                action->trigger();
            }
        }
        settle();
    }

    QTemporaryDir m_store;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<EditorShortcuts> shortcuts;
    std::shared_ptr<test::FakeStudioShell> shell;
    std::shared_ptr<FakeLoginItem> login;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::string> updaterCalls;
    std::unique_ptr<AppUpdates> updates;
    test::FakeUpdater *updater = nullptr;
    StudioViewServices services;
    QPointer<QWidget> window;
    StudioSettingsView *view = nullptr;
};

TEST_F(StudioSettingsViewTest, TheRowsTheirValuesAndNoUpdateRowWithoutAnUpdater)
{
    open();
    EXPECT_EQ(view->width(), 460);
    auto *language = find<QToolButton>("settings.language");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->accessibleName(), QStringLiteral("语言"));
    EXPECT_EQ(language->accessibleDescription(), QStringLiteral("简体中文"));
    EXPECT_EQ(menuOf("settings.language"), test::utf8List({"简体中文*", "English"}));
    auto *theme = find<QToolButton>("settings.theme");
    EXPECT_EQ(theme->accessibleDescription(), QStringLiteral("浅色"));
    EXPECT_EQ(menuOf("settings.theme"), test::utf8List({"跟随系统", "浅色*", "深色"}));
    EXPECT_TRUE(find("settings.launchAtLogin")->isVisible());
    EXPECT_EQ(find("settings.launchAtLogin")->accessibleName(), QStringLiteral("登录时自动启动"));
    EXPECT_FALSE(find("settings.checkForUpdates")->isVisible());
    EXPECT_FALSE(find("settings.automaticUpdates")->isVisible());
    EXPECT_EQ(find("settings.shortcuts")->accessibleName(), QStringLiteral("快捷键"));
    EXPECT_EQ(find<QLabel>("settings.shortcutsSummary")->text(), QStringLiteral("空格 · ← · →"));
    test::saveArtifact(test::grabbed(window), QStringLiteral("settings-page-light"));
}

TEST_F(StudioSettingsViewTest, TheUpdateRowFollowsTheUpdaterAndCanCheckOnlyDisablesTheButton)
{
    giveUpdater(false, true);
    open();
    auto *check = find<QPushButton>("settings.checkForUpdates");
    auto *automatic = find<QAbstractButton>("settings.automaticUpdates");
    ASSERT_TRUE(check->isVisible());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_EQ(automatic->accessibleName(), QStringLiteral("自动更新"));
    automatic->click();
    EXPECT_EQ(updaterCalls, (std::vector<std::string>{"downloads off", "checks off"}));
    EXPECT_FALSE(automatic->isChecked());

    updater->report(true, false, false);
    settle();
    EXPECT_TRUE(check->isEnabled());
    check->click();
    EXPECT_EQ(updaterCalls.back(), "check");
}

TEST_F(StudioSettingsViewTest, ALanguageChosenRetitlesTheRowsAtOnce)
{
    open();
    choose("settings.language", "en");
    EXPECT_EQ(AppLanguage::current(), AppLanguage::english());
    EXPECT_EQ(find("settings.launchAtLogin")->accessibleName(), QStringLiteral("Open at Login"));
    auto *language = find<QToolButton>("settings.language");
    EXPECT_EQ(language->accessibleName(), QStringLiteral("Language"));
    EXPECT_EQ(language->accessibleDescription(), QStringLiteral("English"));
    EXPECT_EQ(menuOf("settings.language"), test::utf8List({"简体中文", "English*"}));
    EXPECT_EQ(menuOf("settings.theme"), test::utf8List({"Follow System", "Light*", "Dark"}));
    EXPECT_EQ(find<QLabel>("settings.shortcutsSummary")->text(), QStringLiteral("Space · ← · →"));
    test::saveArtifact(test::grabbed(window), QStringLiteral("settings-page-english-light"));
}

TEST_F(StudioSettingsViewTest, AThemeChosenRecoloursAnOpenWindowAtOnce)
{
    CanvasWindow studio;
    studio.resize(120, 80);
    ASSERT_TRUE(test::showAndWait(&studio));
    const QColor light = test::pixelAt(test::grabbed(&studio), {60, 40});
    open();
    choose("settings.theme", "dark");
    EXPECT_EQ(StudioTheme::current(), StudioTheme::dark());
    EXPECT_EQ(find<QToolButton>("settings.theme")->accessibleDescription(), QStringLiteral("深色"));
    const QColor dark = test::pixelAt(test::grabbed(&studio), {60, 40});
    EXPECT_FALSE(test::sameColour(light, dark, 8)) << light.name().toStdString();
    EXPECT_LT(dark.lightness(), light.lightness());
    test::saveArtifact(test::grabbed(window), QStringLiteral("settings-page-dark"));
    test::saveArtifact(test::renderedAt(window, 2), QStringLiteral("settings-page-dark@2x"));
}

TEST_F(StudioSettingsViewTest, TheLoginSwitchFollowsTheStatusReadOnShowAndActivation)
{
    login->current = LoginItem::Status::Enabled;
    open();
    auto *toggle = find<QAbstractButton>("settings.launchAtLogin");
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_EQ(login->unregisters, 1);
    EXPECT_FALSE(toggle->isChecked());
    // Changed by hand while the window was in the background.
    login->current = LoginItem::Status::Enabled;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window, &activate);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(shell->alerts.empty());

    login->current = LoginItem::Status::RequiresApproval;
    QApplication::sendEvent(window, &activate);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());
}

TEST_F(StudioSettingsViewTest, AFailedChangeShowsTheAlertAndTheSwitchSnapsBack)
{
    login->succeeds = false;
    open();
    auto *toggle = find<QAbstractButton>("settings.launchAtLogin");
    struct Case
    {
        int answer;
        std::size_t reveals;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}}) {
        shell->alertAnswer = c.answer;
        toggle->click();
        EXPECT_FALSE(toggle->isChecked());
        ASSERT_FALSE(shell->alerts.empty());
        EXPECT_EQ(shell->alerts.back().message, QStringLiteral("无法更改登录项"));
        EXPECT_TRUE(shell->alerts.back().informativeText.isEmpty());
        EXPECT_EQ(shell->alerts.back().buttons, test::utf8List({"打开登录项设置…", "取消"}));
        EXPECT_EQ(revealed.size(), c.reveals);
    }
    EXPECT_EQ(revealed.back(), std::filesystem::path("/tmp/autostart"));
}

TEST_F(StudioSettingsViewTest, TheShortcutPageKeepsTheWidthAndTheSummaryFollowsTheStore)
{
    open();
    const QSize settingsSize = view->size();
    find<QAbstractButton>("settings.shortcuts")->click();
    settle();
    EXPECT_TRUE(view->showingShortcuts());
    ASSERT_NE(find("settings.shortcutPage"), nullptr);
    EXPECT_TRUE(find("settings.back")->isVisible());
    EXPECT_FALSE(find("settings.language")->isVisible());
    EXPECT_EQ(view->width(), 460);
    EXPECT_NE(view->height(), settingsSize.height());
    EXPECT_EQ(window->size(), view->size());
    test::saveArtifact(test::grabbed(window), QStringLiteral("settings-shortcuts-light"));

    ASSERT_TRUE(shortcuts->assign({QStringLiteral("k"), EditorShortcut::kCommand},
                                  EditorAction::PlayPause));
    find<QAbstractButton>("settings.back")->click();
    settle();
    EXPECT_FALSE(view->showingShortcuts());
    EXPECT_EQ(find("settings.shortcutPage"), nullptr);
    EXPECT_EQ(view->size(), settingsSize);
    EXPECT_EQ(find<QLabel>("settings.shortcutsSummary")->text(), QStringLiteral("Ctrl+K · ← · →"));
}

class ShortcutSettingsPageTest : public StudioSettingsViewTest
{
protected:
    void SetUp() override
    {
        StudioSettingsViewTest::SetUp();
        // The studio window's menu bar with a menu item on Ctrl+W.
        menuWindow = std::make_unique<QWidget>();
        auto *bar = new QMenuBar(menuWindow.get());
        QMenu *file = bar->addMenu(QStringLiteral("Window"));
        file->addAction(QStringLiteral("Close"))
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
        open();
        find<QAbstractButton>("settings.shortcuts")->click();
        settle();
        page = find<ShortcutSettingsView>("settings.shortcutPage");
        ASSERT_NE(page, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override
    {
        menuWindow.reset();
        StudioSettingsViewTest::TearDown();
    }

    QPushButton *button(EditorAction action)
    {
        return find<QPushButton>(("settings.shortcut." + std::string(rawValue(action))).c_str());
    }

    void record(EditorAction action)
    {
        button(action)->click();
        settle();
        ASSERT_EQ(page->recording(), action);
    }

    // Where the window system would deliver a key: the focused widget.
    QWidget *keyTarget() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : window.data();
    }

    std::unique_ptr<QWidget> menuWindow;
    ShortcutSettingsView *page = nullptr;
};

TEST_F(ShortcutSettingsPageTest, EscapeWithAnyModifiersCancels)
{
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier),
                                            Qt::KeyboardModifiers(Qt::ControlModifier),
                                            Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        record(EditorAction::Undo);
        EXPECT_EQ(button(EditorAction::Undo)->text(), QStringLiteral("请按快捷键…"));
        EXPECT_EQ(find<QLabel>("settings.shortcutMessage")->text(), QStringLiteral("按 Esc 取消"));
        QTest::keyClick(keyTarget(), Qt::Key_Escape, modifiers);
        settle();
        EXPECT_EQ(page->recording(), std::nullopt) << int(modifiers);
        EXPECT_EQ(button(EditorAction::Undo)->text(), QStringLiteral("Ctrl+Z"));
    }
    EXPECT_TRUE(shortcuts->overrides().empty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ShortcutSettingsPageTest, RefusalsKeepRecordingAndAcceptedKeysAssign)
{
    struct Case
    {
        EditorAction action;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *message;
    };
    const Case refused[] = {
        {EditorAction::Undo, Qt::Key_W, Qt::ControlModifier, "此按键不可用，请换一个组合。"},
        {EditorAction::Undo, Qt::Key_Tab, Qt::NoModifier, "此按键不可用，请换一个组合。"},
        {EditorAction::Undo, Qt::Key_Return, Qt::NoModifier, "此按键不可用，请换一个组合。"},
        {EditorAction::Undo, Qt::Key_Space, Qt::NoModifier, "快捷键已被其他操作使用。"},
    };
    for (const Case &c : refused) {
        record(c.action);
        QTest::keyClick(keyTarget(), Qt::Key(c.key), c.modifiers);
        settle();
        EXPECT_EQ(page->recording(), c.action) << c.key;
        EXPECT_EQ(find<QLabel>("settings.shortcutMessage")->text(), QString::fromUtf8(c.message));
        // Taken while recording: the window stays open on Ctrl+W.
        EXPECT_TRUE(window->isVisible());
        button(c.action)->click();
        settle();
        EXPECT_EQ(page->recording(), std::nullopt);
        EXPECT_TRUE(find<QLabel>("settings.shortcutMessage")->text().isEmpty());
    }
    EXPECT_TRUE(shortcuts->overrides().empty());

    // Ctrl+Z on undo (the combination it already has) is accepted although the menu may carry it.
    record(EditorAction::Undo);
    QTest::keyClick(keyTarget(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(page->recording(), std::nullopt);
    EXPECT_FALSE(find<QPushButton>("settings.restoreShortcuts")->isEnabled());

    record(EditorAction::PlayPause);
    QTest::keyClick(keyTarget(), Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(page->recording(), std::nullopt);
    EXPECT_EQ(button(EditorAction::PlayPause)->text(), QStringLiteral("Ctrl+K"));
    auto *restore = find<QPushButton>("settings.restoreShortcuts");
    EXPECT_TRUE(restore->isEnabled());
    record(EditorAction::Redo);
    test::saveArtifact(test::grabbed(window), QStringLiteral("settings-shortcuts-recording-light"));
    StudioTheme::dark().apply();
    settle();
    test::saveArtifact(test::grabbed(window), QStringLiteral("settings-shortcuts-recording-dark"));
    restore->click();
    settle();
    EXPECT_EQ(page->recording(), std::nullopt);
    EXPECT_TRUE(shortcuts->overrides().empty());
    EXPECT_FALSE(restore->isEnabled());
}

TEST_F(ShortcutSettingsPageTest, AnotherRowSwitchesAndLosingActivationEnds)
{
    record(EditorAction::Undo);
    record(EditorAction::Redo);
    EXPECT_EQ(button(EditorAction::Undo)->text(), QStringLiteral("Ctrl+Z"));
    auto other = std::make_unique<QWidget>();
    other->resize(200, 100);
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    settle();
    EXPECT_EQ(page->recording(), std::nullopt);
    EXPECT_TRUE(shortcuts->overrides().empty());
}

} // namespace
} // namespace kestio
