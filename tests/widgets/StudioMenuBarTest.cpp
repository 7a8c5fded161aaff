#include "../unit/KestioPresentation/StudioModelProbe.h"
#include "KitTesting.h"
#include "StudioWindowTesting.h"

#include <KestioViews/StudioMenuBar.h>
#include <KestioViews/StudioTheme.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace kestio {
namespace {

using test::settle;
using test::wait;
using Stage = StudioModel::Stage;
using State = RecordingSessionState;

class StudioMenuBarTest : public test::StudioWindowTest
{
protected:
    void SetUp() override
    {
        test::StudioWindowTest::SetUp();
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        StudioTheme::light().apply();
    }

    void TearDown() override
    {
        tray.reset();
        test::StudioWindowTest::TearDown();
    }

    StudioMenuBar &makeTray()
    {
        tray = std::make_unique<StudioMenuBar>(*model, services);
        return *tray;
    }

    // The menu's lines as "text" for a button, "(text)" for a text line, "-" for the divider.
    QStringList lines()
    {
        tray->rebuildMenu();
        QStringList texts;
        for (QAction *action : tray->menu()->actions()) {
            if (action->isSeparator()) {
                texts.push_back(QStringLiteral("-"));
            } else if (action->objectName() == u"tray.status"
                       || action->objectName() == u"tray.stage") {
                texts.push_back(u'(' + action->text() + u')');
            } else {
                texts.push_back(action->text()
                                + (action->isEnabled() ? QString() : QStringLiteral("!")));
            }
        }
        return texts;
    }

    QAction *line(const char *identifier)
    {
        for (QAction *action : tray->menu()->actions()) {
            if (action->objectName() == QString::fromLatin1(identifier)) {
                return action;
            }
        }
        return nullptr;
    }

    std::unique_ptr<StudioMenuBar> tray;
};

TEST_F(StudioMenuBarTest, TheLinesAndTheLookByStageAndAgentSession)
{
    makeTray();
    struct Case
    {
        Stage stage;
        std::optional<State> session;
        QStringList lines;
        bool recording;
    };
    const QString tail[] = {QStringLiteral("-"),
                            QStringLiteral("设置…"),
                            QStringLiteral("退出 Kestio")};
    const auto with = [&](std::initializer_list<const char *> head) {
        QStringList all = test::utf8List(head);
        for (const QString &text : tail) {
            all.push_back(text);
        }
        return all;
    };
    const Case cases[] = {
        {Stage::Library, std::nullopt, with({"打开工作台", "新录制"}), false},
        {Stage::Setup, std::nullopt, with({"打开工作台", "开始录制!"}), false},
        {Stage::Starting, std::nullopt, with({"打开工作台", "(正在开始录制)"}), false},
        {Stage::Recording, std::nullopt, with({"结束录制并预览", "打开工作台"}), true},
        {Stage::Stopping, std::nullopt, with({"打开工作台", "(正在整理素材)"}), false},
        {Stage::Editing, std::nullopt, with({"打开工作台"}), false},
        {Stage::Library, State::Starting, with({"(正在开始录制)", "打开工作台", "新录制"}), false},
        {Stage::Library, State::Ready, with({"停止", "打开工作台", "新录制"}), true},
        {Stage::Library, State::Stopping, with({"(正在整理素材)", "打开工作台", "新录制"}), false},
        {Stage::Library, State::Saved, with({"打开工作台", "新录制"}), false},
        {Stage::Library, State::Interrupted, with({"打开工作台", "新录制"}), false},
        {Stage::Editing, State::Failed, with({"打开工作台"}), false},
    };
    StudioModelProbe stages(*model);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.stage) << " session " << (c.session ? int(*c.session) : -1));
        stages.setStage(c.stage);
        stages.setExternalSession(
            c.session ? std::optional(RecordingSessionStatus(RecordingID(), *c.session))
                      : std::nullopt);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(tray->recordingLook(), c.recording);
        EXPECT_EQ(tray->accessibleLabel(),
                  c.recording ? QStringLiteral("Kestio 正在录制") : QStringLiteral("Kestio"));
        EXPECT_EQ(tray->trayIcon()->toolTip(), tray->accessibleLabel());
    }
}

TEST_F(StudioMenuBarTest, EachLineCallsTheController)
{
    makeTray();
    lines();
    line("tray.open")->trigger();
    EXPECT_EQ(opens, 1);
    line("tray.settings")->trigger();
    EXPECT_EQ(settingsOpened, 1);
    line("tray.quit")->trigger();
    EXPECT_EQ(quits, std::vector<QuitOrigin>{QuitOrigin::Tray});
    line("tray.newRecording")->trigger();
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(opens, 2);

    // Ready once the sources are listed and a window is chosen.
    wait(model->refreshSources());
    model->setWindowID(10);
    lines();
    ASSERT_TRUE(line("tray.start")->isEnabled());
    line("tray.start")->trigger();
    // Started after the action returns.
    EXPECT_EQ(model->stage(), Stage::Setup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->stage() == Stage::Recording; }));
    settle();
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(tray->recordingLook());

    lines();
    line("tray.stop")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->stage() == Stage::Editing; }, 10000));
}

TEST_F(StudioMenuBarTest, AStartThatIsRefusedOpensTheWindow)
{
    makeTray();
    model->newRecording();
    wait(model->refreshSources());
    model->setWindowID(10);
    lines();
    // Taken away once the line was built: the start is refused.
    model->setWindowID(std::nullopt);
    line("tray.start")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1; }));
    EXPECT_EQ(model->stage(), Stage::Setup);
}

TEST_F(StudioMenuBarTest, TheTwoIconsAreCachedAndTheFilmStandsInForTheArtwork)
{
    const QIcon idle = StudioMenuBar::menuBarIcon(false);
    EXPECT_EQ(StudioMenuBar::menuBarIcon(false).cacheKey(), idle.cacheKey());
    const QImage plain = idle.pixmap(22, 22).toImage();
    const QImage recording = StudioMenuBar::menuBarIcon(true).pixmap(22, 22).toImage();
    EXPECT_NE(plain, recording);
    // The accent dot sits in the lower right corner.
    EXPECT_GT(QColor(recording.pixel(17, 17)).red(), 200);
    test::saveArtifact(StudioMenuBar::menuBarIcon(true).pixmap(64, 64).toImage(),
                       QStringLiteral("tray-icon-recording"));
    test::saveArtifact(plain, QStringLiteral("tray-icon-idle"));
}

TEST_F(StudioMenuBarTest, NoRebuildWhileTheControllerOnlyPlays)
{
    makeTray();
    const int before = tray->rebuilds();
    Q_EMIT model->loadingChanged();
    Q_EMIT model->noticeChanged();
    settle();
    EXPECT_EQ(tray->rebuilds(), before);
}

TEST_F(StudioMenuBarTest, TheMenuInEnglishAndItsScreenshots)
{
    makeTray();
    AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    for (const char *theme : {"light", "dark"}) {
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("en"));
        StudioTheme::fromRawValue(QString::fromLatin1(theme))->apply();
        StudioModelProbe(*model).setStage(Stage::Recording);
        EXPECT_EQ(
            lines(),
            test::utf8List(
                {"Stop Recording and Preview", "Open Workbench", "-", "Settings…", "Quit Kestio"}));
        EXPECT_EQ(tray->accessibleLabel(), QStringLiteral("Kestio Is Recording"));
        tray->menu()->popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tray->menu()));
        settle();
        test::saveArtifact(test::grabbed(tray->menu()),
                           QStringLiteral("tray-menu-") + QString::fromLatin1(theme));
        tray->menu()->hide();
    }
    storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
    StudioTheme::light().apply();
}

} // namespace
} // namespace kestio
