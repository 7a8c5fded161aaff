// With 50 client windows under openbox, prints the median time of one call beside one run
// of the reference tool, as a ratio:
//   - CaptureWindowState::read and InteractionWindow::visible against `xwininfo -root -tree`
//     (goal for read: at most 0.2x);
//   - SourceCatalog::loadNow against `wmctrl -lpG` (goal: at most 1.0x).
#include "BenchSupport.h"

#include <KestioCapture/CaptureWindowState.h>
#include <KestioCapture/InteractionScope.h>
#include <KestioCapture/SourceCatalog.h>
#include <KestioTestSupport/XServer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main()
{
    using kestio::test::XServer;
    if (!XServer::available()) {
        std::printf("capture-sources-bench: Xvfb or openbox missing\n");
        return 0;
    }
    XServer server(XServer::Options{1920, 1080, true, false});
    std::vector<XServer::Window> processes;
    for (int p = 0; p < 5; ++p) {
        std::vector<XServer::WindowSpec> more;
        XServer::WindowSpec first;
        for (int i = 0; i < 10; ++i) {
            XServer::WindowSpec s;
            s.x = 40 + 30 * i + 200 * p;
            s.y = 40 + 25 * i + 60 * p;
            s.width = 300;
            s.height = 200;
            s.title = "Window " + std::to_string(p) + "." + std::to_string(i);
            if (i == 0) {
                first = s;
            } else {
                more.push_back(s);
            }
        }
        processes.push_back(server.openWindow(first, more));
    }
    const auto monitors = kestio::x11::readMonitors();
    const kestio::CaptureBounds bounds{
        monitors && !monitors->empty() ? monitors->front().frame : kestio::Rect(0, 0, 1920, 1080)};
    const auto recorded = processes[2];
    const auto additional = processes[3].pid;

    const double xwininfo = kestio::bench::medianMs(30, [&] {
        server.run({"xwininfo", "-root", "-tree"});
    });
    const double wmctrl = kestio::bench::medianMs(30, [&] { server.run({"wmctrl", "-lpG"}); });
    const double read = kestio::bench::medianMs(200, [&] {
        kestio::CaptureWindowState::read(recorded.id, recorded.pid, additional, bounds);
    });
    const double visible =
        kestio::bench::medianMs(200, [&] { kestio::InteractionWindow::visible({recorded.id}); });
    const double load = kestio::bench::medianMs(50, [] { kestio::SourceCatalog::loadNow(); });

    std::printf("capture-sources-bench, 50 windows under openbox (median ms)\n");
    std::printf("  CaptureWindowState::read   %8.3f  xwininfo -root -tree %8.3f  ratio %.3f (goal "
                "<= 0.2)\n",
                read,
                xwininfo,
                read / xwininfo);
    std::printf("  InteractionWindow::visible %8.3f  xwininfo -root -tree %8.3f  ratio %.3f\n",
                visible,
                xwininfo,
                visible / xwininfo);
    std::printf("  SourceCatalog::loadNow     %8.3f  wmctrl -lpG          %8.3f  ratio %.3f (goal "
                "<= 1.0)\n",
                load,
                wmctrl,
                load / wmctrl);
    return 0;
}
