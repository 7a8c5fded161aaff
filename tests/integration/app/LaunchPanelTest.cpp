// The launch sequence on a real X server: the panel's window, its end, reduced motion, and
// the compositor check that decides between translucency and a rounded mask.
#include <KestioAppCore/LaunchPanel.h>
#include <KestioCapture/x11/CompositingManager.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioLaunchView.h>
#include <KestioViews/StudioTheme.h>

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace kestio::test {
namespace {

class LaunchPanelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        StudioTheme::light().apply();
        panel = std::make_unique<LaunchPanel>([this] { ++opened; });
    }

    std::unique_ptr<LaunchPanel> panel;
    int opened = 0;
};

TEST_F(LaunchPanelTest, WithReducedMotionTheStudioOpensAtOnceWithoutAPanel)
{
    panel->start(true, false);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(panel->window(), nullptr);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible());
    }
    // The sequence runs once per process.
    panel->start(false, false);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(panel->window(), nullptr);
}

TEST_F(LaunchPanelTest, ThePanelIsAFramelessCentredWindowThatTakesNoFocus)
{
    panel->start(false, false);
    QWidget *window = panel->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(460, 320));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowType(), Qt::SplashScreen);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred, give or take the pixel the window manager may shift it by.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QPoint offset = window->frameGeometry().center() - screen.center();
            return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
        },
        3000))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    // Without a compositor: opaque, its corners cut by a rounded mask.
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(window->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(window->mask().contains(QPoint(230, 160)));
    EXPECT_TRUE(window->mask().contains(QPoint(230, 1)));
}

TEST_F(LaunchPanelTest, TheEndOfTheAnimationClosesThePanelThenOpensTheStudioOnce)
{
    panel->start(false, true);
    QPointer<QWidget> window = panel->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    QSignalSpy faded(panel->view()->fadeAnimation(), &QVariantAnimation::finished);
    QSignalSpy opacity(panel->view(), &StudioLaunchView::contentOpacityChanged);
    ASSERT_TRUE(faded.wait(5000));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(panel->window(), nullptr);
    // The fade went through the window's opacity.
    EXPECT_GT(opacity.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(opened, 1);
}

TEST_F(LaunchPanelTest, AClickFinishesAtOnceAndTheLaterEndDoesNothing)
{
    panel->start(false, false);
    QPointer<QWidget> window = panel->window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPointer<StudioLaunchView> view = panel->view();
    QSignalSpy moved(view->playAnimation(), &QVariantAnimation::valueChanged);
    ASSERT_TRUE(moved.wait(2000));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(panel->window(), nullptr);
    // A finish that still arrives (the animation's own end) opens nothing more.
    if (view) {
        Q_EMIT view->clicked();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(opened, 1);
}

TEST(CompositingManagerTest, FoundOnlyWhileAManagerOwnsTheScreensSelection)
{
    EXPECT_FALSE(x11::compositingManagerRunning());
    QProcess manager;
    manager.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(manager.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor([] { return x11::compositingManagerRunning(); }, 5000));
    manager.terminate();
    manager.waitForFinished(5000);
    EXPECT_TRUE(QTest::qWaitFor([] { return !x11::compositingManagerRunning(); }, 5000));
}

} // namespace
} // namespace kestio::test
