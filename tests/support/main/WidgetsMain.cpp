#include "KestioTestSupport/XServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// The widget suites' main: a private Xvfb (1600×1000, 96 dpi, openbox) started before the
// application, the xcb platform instead of the offscreen one CTest sets, a font
// configuration that holds only the interface fonts (so screenshots do not depend on the
// machine), UTC, and settings and data in private folders. Listing the tests starts nothing.
namespace {

bool listingOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

void writeFontConfiguration(const std::filesystem::path &folder)
{
    const std::filesystem::path file = folder / "fonts.conf";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "  <dir>/usr/share/fonts/opentype/noto</dir>\n"
                           "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                           "  <cachedir>"
                        << (folder / "font-cache").string()
                        << "</cachedir>\n"
                           "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv)) {
        return RUN_ALL_TESTS();
    }
    std::string home = "/tmp/kestio-widgets-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path folder(home);
    for (const char *sub : {"config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(folder / sub);
    }
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    setenv("LANGUAGE", "en_US", 1);
    setenv("KESTIO_TEST_ARTIFACTS", KESTIO_TEST_ARTIFACTS_DIR, 0);
    // No desktop session leaks in: no portal, no theme of the host.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("QT_QPA_PLATFORMTHEME");
    unsetenv("QT_SCALE_FACTOR");
    // A test that checks a scale factor runs its "…Child" suite in a child process with it.
    if (const char *scale = std::getenv("KESTIO_TEST_SCALE_FACTOR")) {
        setenv("QT_SCALE_FACTOR", scale, 1);
    }
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    writeFontConfiguration(folder);

    int status = 1;
    {
        kestio::test::XServer::Options options;
        options.width = 1600;
        options.height = 1000;
        options.dpi = 96;
        if (!kestio::test::XServer::available(options)) {
            std::fprintf(stderr,
                         "The widget tests need Xvfb and openbox (scripts/install-deps).\n");
            return 1;
        }
        kestio::test::XServer server(options);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        {
            QApplication application(argc, argv);
            QApplication::setApplicationName(QStringLiteral("Kestio"));
            QApplication::setOrganizationName(QStringLiteral("Kestio"));
            status = RUN_ALL_TESTS();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
