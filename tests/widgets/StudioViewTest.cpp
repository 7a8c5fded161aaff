#include "StudioWindowTesting.h"

#include <KestioViews/SetupPreview.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioMessageBar.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/StudioView.h>

#include <QLabel>
#include <QToolButton>

namespace kestio {
namespace {

using Stage = StudioModel::Stage;
using test::settle;
using test::wait;

class StudioViewTest : public test::StudioWindowTest
{
protected:
    StudioView &view() { return *window->view(); }
    QLabel *noticeLabel()
    {
        return test::findByIdentifier<QLabel>(window, QStringLiteral("studio.notice"));
    }
};

const char *stageName(Stage stage)
{
    constexpr const char *names[] =
        {"library", "setup", "starting", "recording", "stopping", "editing"};
    return names[static_cast<int>(stage)];
}

TEST_F(StudioViewTest, EachStageShowsItsScreenWithTheBarsInOrder)
{
    struct Case
    {
        Stage stage;
        const char *screen;
        bool actionBar;
    };
    const Case cases[] = {
        {Stage::Library, "studio.library", false},
        {Stage::Setup, "studio.setup", true},
        {Stage::Starting, "studio.setup", true},
        {Stage::Recording, "studio.setup", true},
        {Stage::Stopping, "studio.setup", true},
        {Stage::Editing, "studio.editor", false},
    };
    openWindow();
    for (const bool notice : {false, true}) {
        model->setNotice(notice ? std::optional<QString>(QStringLiteral("提示")) : std::nullopt);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << stageName(c.stage) << " notice " << notice);
            probe->setStage(c.stage);
            settle();
            ASSERT_NE(view().screen(), nullptr);
            EXPECT_EQ(view().screen()->objectName().toStdString(), c.screen);
            EXPECT_TRUE(view().screen()->isVisible());
            EXPECT_EQ(view().messageBar()->isVisible(), notice);
            const QWidget *bar = test::findByIdentifier(window, QStringLiteral("studio.actionBar"));
            EXPECT_EQ(bar != nullptr && bar->isVisible(), c.actionBar);
            // From top to bottom: the screen, the message bar, the action bar.
            const int screenBottom =
                view().screen()->mapTo(window, QPoint(0, view().screen()->height())).y();
            if (notice) {
                const int barTop = view().messageBar()->mapTo(window, QPoint()).y();
                EXPECT_LE(screenBottom, barTop);
                if (c.actionBar) {
                    EXPECT_LE(barTop + view().messageBar()->height(),
                              bar->mapTo(window, QPoint()).y());
                }
            } else if (c.actionBar) {
                EXPECT_LE(screenBottom, bar->mapTo(window, QPoint()).y());
            }
        }
    }
}

TEST_F(StudioViewTest, TheRecordingStagesKeepOneSetupAndEditingStartsAFreshEditor)
{
    openWindow();
    probe->setStage(Stage::Setup);
    const QPointer<QWidget> setup = view().screen();
    for (const Stage stage : {Stage::Starting, Stage::Recording, Stage::Stopping, Stage::Setup}) {
        SCOPED_TRACE(stageName(stage));
        probe->setStage(stage);
        EXPECT_EQ(view().screen(), setup.data());
    }
    probe->setStage(Stage::Editing);
    settle();
    EXPECT_FALSE(setup);
    const QPointer<QWidget> firstEditor = view().screen();
    // Signals of an unchanged stage keep the editor.
    probe->setStage(Stage::Editing);
    EXPECT_EQ(view().screen(), firstEditor.data());
    probe->setStage(Stage::Library);
    probe->setStage(Stage::Editing);
    settle();
    EXPECT_FALSE(firstEditor);
    EXPECT_NE(view().screen(), nullptr);
    EXPECT_EQ(view().screen()->objectName(), QStringLiteral("studio.editor"));
}

TEST_F(StudioViewTest, TheNoticeIsLookedUpAndShownLiterally)
{
    struct Case
    {
        const char *language;
        const char *notice;
        const char *shown;
    };
    const Case cases[] = {
        {"en", "继续使用 Kestio", "Keep Using Kestio"},
        {"zh-Hans", "继续使用 Kestio", "继续使用 Kestio"},
        {"en", "一个没有英文的提示", "一个没有英文的提示"},
        {"en", "<b>x</b> %1 %@ &amp;", "<b>x</b> %1 %@ &amp;"},
    };
    openWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice);
        storeSetting(AppLanguage::preferenceKey, QString::fromUtf8(c.language));
        model->setNotice(QString::fromUtf8(c.notice));
        EXPECT_EQ(noticeLabel()->text().toStdString(), c.shown);
        EXPECT_EQ(noticeLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(noticeLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
}

TEST_F(StudioViewTest, TheCloseButtonDismissesTheNotice)
{
    openWindow();
    model->setNotice(QStringLiteral("提示"));
    auto *dismiss =
        test::findByIdentifier<QToolButton>(window, QStringLiteral("studio.dismissNotice"));
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("关闭提示"));
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(view().messageBar()->isVisible());
}

TEST_F(StudioViewTest, TheCloseButtonTakesTabFocusOutsideTheEditorOnly)
{
    openWindow();
    model->setNotice(QStringLiteral("提示"));
    auto *dismiss =
        test::findByIdentifier<QToolButton>(window, QStringLiteral("studio.dismissNotice"));
    for (const Stage stage : {Stage::Library, Stage::Setup, Stage::Editing}) {
        SCOPED_TRACE(stageName(stage));
        probe->setStage(stage);
        EXPECT_EQ(dismiss->focusPolicy() == Qt::NoFocus, stage == Stage::Editing);
    }
}

TEST_F(StudioViewTest, ASourceOrStageChangeMakesThePreviewStaleButFirstShowDoesNot)
{
    probe->setStage(Stage::Setup);
    wait(model->refreshSources());
    model->setWindowID(10);
    openWindow();
    SetupPreview &preview = view().preview();
    const QImage still(4, 4, QImage::Format_RGB32);
    ASSERT_TRUE(preview.setThumbnail(preview.previewToken(), still));
    window->hide();
    window->present();
    settle();
    EXPECT_TRUE(preview.thumbnail());

    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool stale;
    };
    const Case cases[] = {
        {"same mode again", [&] { model->setSourceMode(model->sourceMode()); }, false},
        {"same window again", [&] { model->setWindowID(10); }, false},
        {"catalog reloaded unchanged", [&] { wait(model->refreshSources()); }, false},
        {"other window", [&] { model->setWindowID(11); }, true},
        {"window no longer listed", [&] { model->setWindowID(99); }, true},
        {"no window again", [&] { model->setWindowID(std::nullopt); }, false},
        {"additional application", [&] { model->setTargetPID(101); }, true},
        {"mode", [&] { model->setSourceMode(StudioSourceMode::Display); }, true},
        {"stage", [&] { probe->setStage(Stage::Starting); }, true},
        {"same stage again", [&] { probe->setStage(Stage::Starting); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid token = preview.previewToken();
        preview.setThumbnail(token, still);
        c.change();
        EXPECT_EQ(!preview.thumbnail().has_value(), c.stale);
        EXPECT_EQ(preview.previewToken() != token, c.stale);
    }
    // A still answering an earlier request is dropped.
    const QUuid old = preview.previewToken();
    model->setSourceMode(StudioSourceMode::Window);
    EXPECT_FALSE(preview.setThumbnail(old, still));
    EXPECT_FALSE(preview.thumbnail());
}

TEST_F(StudioViewTest, BecomingActiveReReadsThePermissionsInSetupOnly)
{
    openWindow();
    for (const Stage stage : {Stage::Setup, Stage::Editing, Stage::Library, Stage::Recording}) {
        SCOPED_TRACE(stageName(stage));
        probe->setStage(stage);
        inputAsked.clear();
        accessibilityAsked.clear();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        const std::vector<bool> expected =
            stage == Stage::Setup ? std::vector<bool>{false} : std::vector<bool>{};
        EXPECT_EQ(inputAsked, expected);
        EXPECT_EQ(accessibilityAsked, expected);
    }
    // Another state of the application reads nothing.
    probe->setStage(Stage::Setup);
    inputAsked.clear();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(inputAsked.empty());
}

TEST_F(StudioViewTest, ShowingTheLibraryLoadsTheListAndLeavingItForgetsTheLoad)
{
    library->listGate.hold();
    openWindow();
    EXPECT_EQ(library->listGate.calls(), 1);
    EXPECT_TRUE(probe->recordingsLoad());
    // Leaving forgets the load still running; its result is dropped.
    probe->setStage(Stage::Setup);
    EXPECT_FALSE(probe->recordingsLoad());
    library->listGate.release();
    settle();
    probe->setStage(Stage::Library);
    settle();
    EXPECT_EQ(library->listGate.calls(), 2);
    // Showing the library again with its list loaded asks for nothing.
    window->hide();
    window->present();
    settle();
    EXPECT_EQ(library->listGate.calls(), 2);
}

TEST_F(StudioViewTest, EveryShowInstallsTheReopenAction)
{
    openWindow();
    ASSERT_TRUE(probe->hasReopenStudio());
    model->reopenStudio();
    EXPECT_EQ(opens, 1);
    model->setReopenStudio({});
    window->hide();
    window->present();
    model->reopenStudio();
    EXPECT_EQ(opens, 2);
}

TEST_F(StudioViewTest, TheMusicLibraryOpensAsASheetAndClosingItClearsTheFlag)
{
    openWindow();
    view().setShowMusicLibrary(true);
    settle();
    QWidget *sheet = test::findByIdentifier(window, QStringLiteral("musicLibrary.sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(view().showsMusicLibrary());
    sheet->close();
    settle();
    EXPECT_FALSE(view().showsMusicLibrary());
}

TEST_F(StudioViewTest, ScreenshotsOfEachStageWithALongNotice)
{
    storeSetting(AppLanguage::preferenceKey, QStringLiteral("en"));
    openWindow();
    model->setNotice(QStringLiteral(
        "剪辑进度未能保存到本地。请检查可用磁盘空间。 <b>A long notice</b> that wraps across the "
        "width of the window, with %1 and %@ shown as they are, to see the bar grow and stay "
        "readable in both appearances."));
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        for (const Stage stage : {Stage::Library, Stage::Setup, Stage::Editing}) {
            probe->setStage(stage);
            settle();
            const QString name = QStringLiteral("studio-window-%1-%2")
                                     .arg(QString::fromUtf8(stageName(stage)),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            test::saveArtifact(test::grabbed(window), name);
            test::saveArtifact(test::renderedAt(window, 2), name + QStringLiteral("@2x"));
        }
    }
    StudioTheme::light().apply();
}

} // namespace
} // namespace kestio
