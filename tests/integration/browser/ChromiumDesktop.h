#pragma once

#include <KestioCapture/SourceCatalog.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/XServer.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kestio::test {

// A desktop for one browser test: a private session bus with accessibility enabled, Xvfb
// with openbox and the accessibility bus launcher, and Debian's Chromium started on local
// pages with a profile of its own. Chromium runs in a process group of its own, ended with
// the object, before the X server.
class ChromiumDesktop
{
public:
    ChromiumDesktop();
    ~ChromiumDesktop();

    static bool available();

    XServer &x() { return m_x; }

    struct Options
    {
        // Page titles and bodies, one tab each.
        std::vector<std::pair<std::string, std::string>> pages;
        int x = 100;
        int y = 60;
        int width = 900;
        int height = 600;
        bool forceRendererAccessibility = true;
    };
    // Starts Chromium and waits until its window shows the first page's title.
    void startChromium(const Options &options);

    // The window whose title begins with `title`, and its owner, from a fresh catalog;
    // none until it is listed.
    struct Found
    {
        SourceCatalog catalog;
        x11::WindowInfo window;
        CatalogApplication owner;
    };
    std::optional<Found> find(const std::string &title);
    Found waitFor(const std::string &title);

    void xdotool(const std::vector<std::string> &args);

private:
    TempDir m_folder;
    std::string m_previousRuntime;
    PrivateBus m_bus;
    XServer m_x;
    pid_t m_chromium = -1;
};

} // namespace kestio::test
