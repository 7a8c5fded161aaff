// Hiding the studio for a recording, with and without a tray host, on a real X server with
// openbox: the tray icon's window stays in the tray, and without a tray the main window is
// minimized (iconic) instead of withdrawn.
#include <KestioAppCore/WidgetStudioShell.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioMenuBar.h>

#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace kestio::test {
namespace {

// What xwininfo and xprop say of a window.
QString xOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool viewable(WId window)
{
    return xOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
        .contains(QStringLiteral("IsViewable"));
}

bool iconic(WId window)
{
    return xOutput(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

QWidget *trayWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QSystemTrayIconSys")) {
            return window;
        }
    }
    return nullptr;
}

class TrayShellTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        delete main;
        if (trayer.state() != QProcess::NotRunning) {
            trayer.terminate();
            trayer.waitForFinished(5000);
        }
        WidgetTest::TearDown();
    }

    void openMain()
    {
        main = new QPushButton(QStringLiteral("结束并预览"));
        main->resize(320, 200);
        ASSERT_TRUE(showAndWait(main));
    }

    QProcess trayer;
    QWidget *main = nullptr;
    WidgetStudioShell shell{[] { return 1u; },
                            [] {
                                return QSystemTrayIcon::isSystemTrayAvailable();
                            }};
};

// Runs first: no tray host has been started in this process yet.
TEST_F(TrayShellTest, WithoutATrayTheWindowIsMinimizedAndStaysOneClickAway)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    openMain();
    int clicks = 0;
    QObject::connect(static_cast<QPushButton *>(main), &QPushButton::clicked, [&] { ++clicks; });
    shell.hideStudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return iconic(main->winId()); }));
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isMinimized());

    shell.unhideStudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !iconic(main->winId()) && viewable(main->winId()); }));
    EXPECT_FALSE(main->isMinimized());
    QTest::mouseClick(main, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TrayShellTest, WithATrayTheIconEmbedsAndStaysMappedWhileTheStudioHides)
{
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    ASSERT_TRUE(trayer.waitForStarted(5000)) << "trayer is missing (scripts/install-deps)";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    openMain();
    QSystemTrayIcon icon(StudioMenuBar::menuBarIcon(false));
    icon.show();
    QWidget *embedded = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            embedded = trayWindow();
            return embedded && embedded->isVisible() && viewable(embedded->winId());
        },
        10000));
    shell.hideStudio();
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewable(main->winId()); }));
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(iconic(main->winId()));
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_TRUE(viewable(embedded->winId()));

    shell.unhideStudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(main->winId()); }));
}

} // namespace
} // namespace kestio::test
