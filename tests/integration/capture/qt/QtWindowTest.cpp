// The capture sources beside a Qt window of the test's own, on a private X server that
// exists before the Qt application connects to it.
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioCapture/SourceCatalog.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/XServer.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <unistd.h>

namespace kestio {
namespace {

TEST(CaptureSourcesWithQt, TheStudiosOwnWindowIsNeverListedAndDisplaysAreNamedByTheirScreens)
{
    QWindow own;
    own.setTitle(QStringLiteral("Studio"));
    own.setGeometry(100, 100, 320, 240);
    own.show();
    const auto ownID = static_cast<std::uint32_t>(own.winId());
    std::optional<SourceCatalog> catalog;
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents();
        catalog = SourceCatalog::loadNow();
        if (catalog->recorderApplication) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(catalog->recorderApplication) << "the studio is held apart";
    EXPECT_EQ(catalog->recorderApplication->processID, ::getpid());
    EXPECT_TRUE(std::none_of(catalog->windows.begin(), catalog->windows.end(), [&](const auto &w) {
        return w.id == ownID || w.pid == ::getpid();
    }));
    EXPECT_FALSE(catalog->application(::getpid()));

    const RecordingCatalog listed = test::wait(ScreenCaptureSources().catalog());
    ASSERT_EQ(listed.displays.size(), 1u);
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    EXPECT_EQ(listed.displays[0].name, QGuiApplication::primaryScreen()->name().toStdString());
    EXPECT_EQ(listed.displays[0].displayID, ScreenCaptureSources::mainDisplayID());
}

} // namespace
} // namespace kestio

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!kestio::test::XServer::available()) {
        std::printf("Xvfb or openbox missing: skipped\n");
        return 0;
    }
    kestio::test::XServer server(kestio::test::XServer::Options{1280, 800, true, false});
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QGuiApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
