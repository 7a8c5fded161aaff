#include <KestioCapture/ApplicationIcons.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioTestSupport/XServer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace kestio {
namespace {

using test::XServer;

// Sets _NET_WM_ICON on a window through xprop: pairs of width, height and their pixels.
void setIcon(XServer &server, std::uint32_t window, const std::string &longs)
{
    server.run({"xprop",
                "-id",
                std::to_string(window),
                "-f",
                "_NET_WM_ICON",
                "32c",
                "-set",
                "_NET_WM_ICON",
                longs});
}

std::string pixels(int count, const std::string &value)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "," + value;
    }
    return out;
}

class ApplicationIconsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::available()) {
            GTEST_SKIP() << "Xvfb or openbox missing";
        }
        server.emplace(XServer::Options{800, 600, true, false});
    }
    void TearDown() override { server.reset(); }

    std::optional<XServer> server;
};

TEST_F(ApplicationIconsTest, TheLargestIconOfAnyWindowOfTheProcessIsRead)
{
    XServer::WindowSpec first;
    first.title = "first";
    XServer::WindowSpec second;
    second.title = "second";
    const auto opened = server->openWindow(first, {second});
    const auto windows = server->lastWindows();
    ASSERT_EQ(windows.size(), 2u);

    // A 1×1 and a 2×2 icon on the first window, a 3×2 one (red) on the second; they replace
    // the icon openbox gives windows without one.
    setIcon(*server, windows[0], "1,1,4278190335,2,2" + pixels(4, "4278255360"));
    setIcon(*server, windows[1], "3,2" + pixels(6, "4294901760"));
    const QImage icon = ApplicationIcons::largestWindowIcon(opened.pid);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(3, 2));
    EXPECT_EQ(icon.pixel(2, 1), 0xFFFF0000u);

    // Another process's windows do not count: this one has none.
    EXPECT_TRUE(ApplicationIcons::largestWindowIcon(::getpid()).isNull());
}

TEST_F(ApplicationIconsTest, TheDesktopFileNamesTheIcon)
{
    const auto data =
        std::filesystem::temp_directory_path() / ("kestio-icons-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data / "share/applications");
    std::ofstream(data / "share/applications/fancy-editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fancy Editor\nIcon=accessories-text-editor\n"
           "[Desktop Action New]\nIcon=other\n";
    std::ofstream(data / "share/applications/plain.desktop")
        << "[Desktop Entry]\nType=Application\nName=Plain\n";
    const char *oldDirs = std::getenv("XDG_DATA_DIRS");
    const std::string kept = oldDirs ? oldDirs : "";
    ::setenv("XDG_DATA_DIRS", (data / "share").c_str(), 1);

    EXPECT_EQ(ApplicationIcons::desktopFileIcon("fancy-editor"), "accessories-text-editor");
    EXPECT_EQ(ApplicationIcons::desktopFileIcon("plain"), std::nullopt);
    EXPECT_EQ(ApplicationIcons::desktopFileIcon("missing"), std::nullopt);

    if (oldDirs) {
        ::setenv("XDG_DATA_DIRS", kept.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_DIRS");
    }
    std::filesystem::remove_all(data);
}

TEST_F(ApplicationIconsTest, TheScreenCanBeCapturedWhileTheServerAnswers)
{
    EXPECT_TRUE(ScreenCaptureSources::canCaptureScreen());
    server.reset();
    const char *old = std::getenv("DISPLAY");
    const std::string kept = old ? old : "";
    ::setenv("DISPLAY", ":9999", 1);
    EXPECT_FALSE(ScreenCaptureSources::canCaptureScreen());
    if (old) {
        ::setenv("DISPLAY", kept.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

} // namespace
} // namespace kestio
