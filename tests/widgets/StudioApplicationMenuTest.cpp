#include "StudioWindowTesting.h"

#include <KestioPresentation/AppUpdates.h>
#include <KestioTestSupport/FakeUpdater.h>
#include <KestioViews/StudioApplicationMenu.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioView.h>

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace kestio {
namespace {

using test::settle;

class StudioApplicationMenuTest : public test::StudioWindowTest
{
protected:
    // An updater behind the update settings; it reports nothing until the test says so.
    void giveUpdater()
    {
        auto owned = std::make_unique<test::FakeUpdater>(&updaterCalls);
        updater = owned.get();
        updates = std::make_unique<AppUpdates>(std::move(owned));
        services.updates = updates.get();
    }

    QAction *action(const char *identifier)
    {
        return test::findByIdentifier<QAction>(window->menuBar(), QString::fromUtf8(identifier));
    }

    QStringList kestioItems()
    {
        QStringList names;
        auto *menu =
            test::findByIdentifier<QMenu>(window->menuBar(), QStringLiteral("menu.kestio"));
        for (QAction *item : menu->actions()) {
            names.push_back(item->isSeparator() ? QStringLiteral("-") : item->objectName());
        }
        return names;
    }

    void TearDown() override
    {
        test::StudioWindowTest::TearDown();
        updates.reset();
    }

    std::vector<std::string> updaterCalls;
    test::FakeUpdater *updater = nullptr;
    std::unique_ptr<AppUpdates> updates;
};

TEST_F(StudioApplicationMenuTest, TheItemsTheirKeysAndNoNewItem)
{
    openWindow();
    struct Case
    {
        const char *identifier;
        QKeySequence keys;
    };
    const Case cases[] = {
        {"menu.about", {}},
        {"menu.settings", QKeySequence(QStringLiteral("Ctrl+,"))},
        {"menu.quit", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {"menu.undo", QKeySequence(QStringLiteral("Ctrl+Z"))},
        {"menu.redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
        {"menu.cut", QKeySequence(QStringLiteral("Ctrl+X"))},
        {"menu.copy", QKeySequence(QStringLiteral("Ctrl+C"))},
        {"menu.paste", QKeySequence(QStringLiteral("Ctrl+V"))},
        {"menu.selectAll", QKeySequence(QStringLiteral("Ctrl+A"))},
        {"menu.minimize", {}},
        {"menu.close", QKeySequence(QStringLiteral("Ctrl+W"))},
    };
    const QList<QAction *> all = window->applicationMenu()->actions();
    EXPECT_EQ(all.size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        QAction *item = action(c.identifier);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->shortcuts().contains(c.keys)
                    || (c.keys.isEmpty() && item->shortcut().isEmpty()));
        EXPECT_EQ(item->shortcutContext(), Qt::WindowShortcut);
    }
    // The keys an editor shortcut may not take are exactly the menu's.
    QStringList taken;
    for (QAction *item : all) {
        for (const QKeySequence &keys : item->shortcuts()) {
            taken.push_back(keys.toString());
        }
    }
    QStringList reserved;
    for (const QKeySequence &keys : StudioApplicationMenu::shortcuts()) {
        reserved.push_back(keys.toString());
    }
    taken.sort();
    reserved.sort();
    EXPECT_EQ(taken.join(u' ').toStdString(), reserved.join(u' ').toStdString());
    for (QAction *item : all) {
        EXPECT_FALSE(item->objectName().contains(QStringLiteral("new"), Qt::CaseInsensitive));
        EXPECT_FALSE(item->text().contains(QStringLiteral("新建")));
    }
}

TEST_F(StudioApplicationMenuTest, TheUpdateGroupFollowsAboutOnlyWhileThereAreSettings)
{
    const QStringList without{QStringLiteral("menu.about"),
                              QStringLiteral("-"),
                              QStringLiteral("menu.settings"),
                              QStringLiteral("-"),
                              QStringLiteral("menu.quit")};
    openWindow();
    EXPECT_EQ(kestioItems(), without);
    delete window.data();

    giveUpdater();
    openWindow();
    // Not all three values reported: still no update items, not even disabled ones.
    EXPECT_EQ(kestioItems(), without);
    updater->report(true, true, false);
    EXPECT_EQ(kestioItems(),
              (QStringList{QStringLiteral("menu.about"),
                           QStringLiteral("-"),
                           QStringLiteral("menu.checkForUpdates"),
                           QStringLiteral("menu.automaticUpdates"),
                           QStringLiteral("-"),
                           QStringLiteral("menu.settings"),
                           QStringLiteral("-"),
                           QStringLiteral("menu.quit")}));
    EXPECT_TRUE(action("menu.checkForUpdates")->isEnabled());
    EXPECT_TRUE(action("menu.automaticUpdates")->isCheckable());
    EXPECT_FALSE(action("menu.automaticUpdates")->isChecked());
}

TEST_F(StudioApplicationMenuTest, NoCheckPossibleDisablesOnlyTheCheck)
{
    giveUpdater();
    openWindow();
    updater->report(false, true, true);
    EXPECT_FALSE(action("menu.checkForUpdates")->isEnabled());
    EXPECT_TRUE(action("menu.automaticUpdates")->isEnabled());
    EXPECT_TRUE(action("menu.automaticUpdates")->isChecked());
    updater->report(true, true, true);
    EXPECT_TRUE(action("menu.checkForUpdates")->isEnabled());
    action("menu.checkForUpdates")->trigger();
    EXPECT_EQ(updaterCalls, std::vector<std::string>{"check"});
}

TEST_F(StudioApplicationMenuTest, TheToggleSetsCheckingAndDownloadingInOrder)
{
    giveUpdater();
    openWindow();
    updater->report(true, true, false);
    action("menu.automaticUpdates")->trigger();
    EXPECT_EQ(updaterCalls, (std::vector<std::string>{"checks on", "downloads on"}));
    EXPECT_TRUE(action("menu.automaticUpdates")->isChecked());
    updaterCalls.clear();
    action("menu.automaticUpdates")->trigger();
    EXPECT_EQ(updaterCalls, (std::vector<std::string>{"downloads off", "checks off"}));
    EXPECT_FALSE(action("menu.automaticUpdates")->isChecked());
}

TEST_F(StudioApplicationMenuTest, ALanguageSwitchRetitlesTheMenuAtOnce)
{
    giveUpdater();
    openWindow();
    updater->report(true, false, false);
    auto *edit = test::findByIdentifier<QMenu>(window->menuBar(), QStringLiteral("menu.edit"));
    EXPECT_EQ(edit->title(), QStringLiteral("编辑"));
    EXPECT_EQ(action("menu.checkForUpdates")->text(), QStringLiteral("检查更新…"));
    storeSetting(AppLanguage::preferenceKey, QStringLiteral("en"));
    applyInterfaceLanguage();
    settle();
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));
    EXPECT_EQ(action("menu.checkForUpdates")->text(), QStringLiteral("Check for Updates…"));
    EXPECT_EQ(action("menu.automaticUpdates")->text(), QStringLiteral("Update Automatically"));
    EXPECT_EQ(action("menu.quit")->text(), QStringLiteral("Quit Kestio"));
    storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
    applyInterfaceLanguage();
    settle();
    EXPECT_EQ(action("menu.quit")->text(), QStringLiteral("退出 Kestio"));
}

TEST_F(StudioApplicationMenuTest, EveryTitleHasAnEnglishEntry)
{
    giveUpdater();
    openWindow();
    updater->report(true, false, false);
    const AppLanguage english = AppLanguage::english();
    for (QAction *item : window->applicationMenu()->actions()) {
        const QByteArray key = item->property("kestioTitleKey").toByteArray();
        SCOPED_TRACE(key.toStdString());
        ASSERT_FALSE(key.isEmpty());
        EXPECT_NE(english.text(key.constData()), QString::fromUtf8(key));
    }
}

TEST_F(StudioApplicationMenuTest, TheEditItemsActOnTheFocusedTextFieldOnly)
{
    openWindow();
    const char *const items[] =
        {"menu.undo", "menu.redo", "menu.cut", "menu.copy", "menu.paste", "menu.selectAll"};
    for (const char *item : items) {
        EXPECT_FALSE(action(item)->isEnabled()) << item;
    }
    auto *field = new QLineEdit(window->view()->screen());
    field->setText(QStringLiteral("Kestio"));
    field->show();
    field->setFocus();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    settle();
    for (const char *item : items) {
        EXPECT_TRUE(action(item)->isEnabled()) << item;
    }
    action("menu.selectAll")->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("Kestio"));
    action("menu.copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Kestio"));
    field->end(false);
    action("menu.paste")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("KestioKestio"));
    action("menu.undo")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("Kestio"));
    field->clearFocus();
    window->view()->setFocus();
    settle();
    EXPECT_FALSE(action("menu.undo")->isEnabled());
}

TEST_F(StudioApplicationMenuTest, QuitAndSettingsGoThroughTheServices)
{
    openWindow();
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, std::vector<QuitOrigin>{QuitOrigin::Menu});
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(window);
}

} // namespace
} // namespace kestio
