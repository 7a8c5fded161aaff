#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/LocalizedCompare.h>
#include <KestioApplication/RecordingSelection.h>
#include <KestioCapture/CaptureSelection.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioCapture/SourceCatalog.h>
#include <KestioCapture/WindowParents.h>
#include <KestioTestSupport/XServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace kestio {
namespace {

using test::XServer;
using Spec = XServer::WindowSpec;

Spec spec(std::optional<std::string> title, int x = 100, int y = 100, int w = 300, int h = 200)
{
    Spec s;
    s.title = std::move(title);
    s.x = x;
    s.y = y;
    s.width = w;
    s.height = h;
    return s;
}

class CaptureSourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::available()) {
            GTEST_SKIP() << "Xvfb or openbox missing";
        }
        // openbox reads its themes from the data folders it started with.
        server.emplace(XServer::Options{1280, 800, true, false});
        m_data = std::filesystem::temp_directory_path()
                 / ("kestio-capture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_data / "share/applications");
        std::filesystem::create_directories(m_data / "home");
        std::ofstream(m_data / "share/applications/fancy-editor.desktop")
            << "[Desktop Entry]\nType=Application\nName=Fancy Editor\nStartupWMClass=fancyedit\n"
               "[Desktop Action New]\nName=Other\n";
        m_oldDirs = std::getenv("XDG_DATA_DIRS")
                        ? std::optional<std::string>(std::getenv("XDG_DATA_DIRS"))
                        : std::nullopt;
        m_oldHome = std::getenv("XDG_DATA_HOME")
                        ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                        : std::nullopt;
        ::setenv("XDG_DATA_DIRS", (m_data / "share").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_data / "home").c_str(), 1);
    }
    void TearDown() override
    {
        server.reset();
        restore("XDG_DATA_DIRS", m_oldDirs);
        restore("XDG_DATA_HOME", m_oldHome);
        WindowParents::setAvailableForTesting(true);
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }

    static void restore(const char *name, const std::optional<std::string> &value)
    {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::optional<XServer> server;
    std::filesystem::path m_data;
    std::optional<std::string> m_oldDirs;
    std::optional<std::string> m_oldHome;
};

const x11::WindowInfo *find(const std::vector<x11::WindowInfo> &windows, std::uint32_t id)
{
    const auto it =
        std::find_if(windows.begin(), windows.end(), [&](const auto &w) { return w.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

TEST_F(CaptureSourcesTest, CatalogListsOrdinaryWindowsOfOtherProcessesByTitle)
{
    const auto untitled = server->openWindow(spec(std::nullopt));
    const auto term10 = server->openWindow(spec("term 10"));
    const auto term2 = server->openWindow(spec("Term 2"));
    const auto sameBack = server->openWindow(spec("Same"));
    const auto sameFront = server->openWindow(spec("Same"));
    Spec noPID = spec("No pid");
    noPID.setPID = false;
    const auto withoutPID = server->openWindow(noPID);
    Spec dock = spec("Dock");
    dock.type = "DOCK";
    Spec desktop = spec("Desktop");
    desktop.type = "DESKTOP";
    Spec popup = spec("Popup");
    popup.overrideRedirect = true;
    Spec unmapped = spec("Unmapped");
    unmapped.mapped = false;
    Spec elsewhere = spec("Elsewhere");
    elsewhere.desktop = 1;
    Spec dialog = spec("Dialog");
    dialog.type = "DIALOG";
    const auto others = server->openWindow(dock, {desktop, popup, unmapped, elsewhere, dialog});
    const auto otherIDs = server->lastWindows();
    Spec note = spec("Note");
    note.type = "NOTIFICATION";
    note.wmClass = "Notifier";
    const auto notification = server->openWindow(note);
    const auto own = server->openOwnWindow(50, 50, 100, 100, "Studio window");

    const SourceCatalog catalog = SourceCatalog::loadNow();
    std::vector<std::uint32_t> ids;
    for (const auto &w : catalog.windows) {
        ids.push_back(w.id);
    }
    const std::vector<std::uint32_t> expected{untitled.id,
                                              otherIDs[5],
                                              withoutPID.id,
                                              sameFront.id,
                                              sameBack.id,
                                              term2.id,
                                              term10.id};
    EXPECT_EQ(ids, expected);
    EXPECT_FALSE(find(catalog.windows, own));
    EXPECT_FALSE(find(catalog.windows, notification.id));
    EXPECT_EQ(find(catalog.windows, withoutPID.id)->pid, withoutPID.pid) << "owner from X-Resource";

    ASSERT_TRUE(catalog.recorderApplication);
    EXPECT_EQ(catalog.recorderApplication->processID, ::getpid());
    for (const auto &app : catalog.applications) {
        EXPECT_NE(app.processID, ::getpid());
        EXPECT_NE(app.processID, notification.pid) << "a notification-only application";
    }
    EXPECT_TRUE(catalog.application(others.pid));
    ASSERT_EQ(catalog.displays.size(), 1u);
    EXPECT_EQ(catalog.displays[0].frame, Rect(0, 0, 1280, 800));
    EXPECT_EQ(ScreenCaptureSources::mainDisplayID(), catalog.displays[0].id);

    // The recording catalog lists the untitled window under its application's name.
    const auto listed = ScreenCaptureSources::recordingCatalog(catalog);
    ASSERT_FALSE(listed.windows.empty());
    EXPECT_EQ(listed.windows[0].title, "KestioTestWindow");
    EXPECT_EQ(listed.windows[0].displayID, catalog.displays[0].id);
}

TEST_F(CaptureSourcesTest, FramesAreTheOuterRectangleOrTheClientLessItsShadow)
{
    const auto decorated = server->openWindow(spec("Decorated", 200, 200, 300, 200));
    Spec shadowed = spec("Shadowed", 600, 200, 300, 200);
    shadowed.gtkFrameExtents = "10,12,20,30";
    const auto csd = server->openWindow(shadowed);
    const auto snapshot = x11::readSnapshot();
    ASSERT_TRUE(snapshot);
    const auto *d = find(snapshot->windows, decorated.id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->client.size, (Size{300, 200}));
    EXPECT_TRUE(d->outer.contains(d->client));
    EXPECT_GT(d->outer.height(), d->client.height()) << "openbox adds a title bar";
    EXPECT_EQ(d->frame, d->outer);
    const auto *c = find(snapshot->windows, csd.id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->frame, Rect(c->client.minX() + 10, c->client.minY() + 20, 278, 150));
}

TEST_F(CaptureSourcesTest, BundleIdentifiersFollowDesktopFilesThenTheWindowClass)
{
    struct Case
    {
        const char *name;
        Spec spec;
        std::string bundle;
        std::string application;
    };
    auto classed =
        [](std::string instance, std::string cls, std::optional<std::string> gtk = std::nullopt) {
            Spec s = spec("x");
            s.instance = std::move(instance);
            s.wmClass = std::move(cls);
            s.gtkApplicationID = std::move(gtk);
            return s;
        };
    const std::vector<Case> cases{
        {"desktop file by class", classed("fancy", "FancyEdit"), "fancy-editor", "Fancy Editor"},
        {"desktop file by instance", classed("FANCYEDIT", "Other"), "fancy-editor", "Fancy Editor"},
        {"gtk application id", classed("gtk", "Gtk", "org.example.Gtk"), "org.example.Gtk", "Gtk"},
        {"class only", classed("plain", "Plain"), "plain", "Plain"},
        {"chromium profile",
         classed("chromium (/tmp/profile)", "Chromium"),
         "chromium",
         "Chromium"},
    };
    std::vector<pid_t> pids;
    for (const Case &c : cases) {
        pids.push_back(server->openWindow(c.spec).pid);
    }
    const SourceCatalog catalog = SourceCatalog::loadNow();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const CatalogApplication *app = catalog.application(pids[i]);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->bundleIdentifier, cases[i].bundle);
        EXPECT_EQ(app->name, cases[i].application);
    }
    // Sorted by name.
    for (std::size_t i = 1; i < catalog.applications.size(); ++i) {
        EXPECT_LE(localizedStandardCompare(catalog.applications[i - 1].name,
                                           catalog.applications[i].name),
                  0);
    }
}

TEST_F(CaptureSourcesTest, XtermIsListedWithItsClass)
{
    const pid_t xterm = server->spawn({"xterm", "-geometry", "80x24+200+150", "-T", "Shell"});
    std::optional<SourceCatalog> catalog;
    for (int i = 0; i < 200; ++i) {
        catalog = SourceCatalog::loadNow();
        if (catalog->application(xterm)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const CatalogApplication *app = catalog->application(xterm);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier, "xterm");
    EXPECT_EQ(app->name, "XTerm");
}

TEST_F(CaptureSourcesTest, WindowStateReadsTheRealWindowList)
{
    const auto recorded = server->openWindow(spec("Recorded", 300, 200, 400, 300));
    Spec front = spec("Extra front", 320, 220, 100, 50);
    Spec tiny = spec("Tiny", 600, 600, 23, 12);
    tiny.overrideRedirect = true; // undecorated: its frame is the 23 by 12 client
    Spec clear = spec("Clear", 600, 400, 100, 50);
    clear.opacity = 0.0;
    const auto additional =
        server->openWindow(spec("Extra back", 50, 50, 200, 100), {front, tiny, clear});
    const auto ids = server->lastWindows();
    // Back, recorded, front: from back to front.
    ASSERT_TRUE(server->raise(recorded.id));
    ASSERT_TRUE(server->raise(ids[1]));
    const auto monitors = x11::readMonitors();
    ASSERT_TRUE(monitors && !monitors->empty());
    const CaptureBounds bounds{monitors->front().frame};

    const auto state = CaptureWindowState::read(recorded.id, recorded.pid, additional.pid, bounds);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->sourceExists);
    ASSERT_TRUE(state->selectedWindowFrame);
    EXPECT_TRUE(state->selectedWindowFrame->contains(Rect(300, 200, 400, 300)))
        << "the frame holds the client";
    EXPECT_EQ(state->inFront, std::set<std::uint32_t>{ids[1]});
    EXPECT_TRUE(state->targets.contains(ids[0]));
    EXPECT_TRUE(state->targets.contains(ids[1]));
    EXPECT_FALSE(state->targets.contains(ids[2])) << "23 by 12";
    EXPECT_FALSE(state->targets.contains(ids[3])) << "opacity 0";

    // The recorded window owned by another process is not the recorded window.
    const auto misowned =
        CaptureWindowState::read(recorded.id, additional.pid, additional.pid, bounds);
    ASSERT_TRUE(misowned);
    EXPECT_FALSE(misowned->sourceExists);

    server->stop(recorded.pid);
    server->waitGone(recorded.id);
    const auto gone = CaptureWindowState::read(recorded.id, recorded.pid, additional.pid, bounds);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->sourceExists);
    EXPECT_FALSE(gone->selectedWindowFrame);
    EXPECT_TRUE(gone->windowBounds.isNull());
    EXPECT_TRUE(gone->inFront.contains(ids[0]))
        << "without the recorded window every counted window is in front";
}

TEST_F(CaptureSourcesTest, SingleWindowNormalizerFollowsTheWindow)
{
    const auto w = server->openWindow(spec("Moving", 100, 100, 400, 300));
    const SourceCatalog catalog = SourceCatalog::loadNow();
    const auto listed = ScreenCaptureSources::recordingCatalog(catalog);
    RecordingSelection s;
    s.primary = RecordingPrimary::window(w.id);
    s.displayID = listed.displays.at(0).displayID;
    s.expectedOwnerPID = w.pid;
    const CaptureSelection selection = ScreenCaptureSources::resolve(catalog, s);
    ASSERT_TRUE(selection.independentWindow);
    const Rect frame = find(catalog.windows, w.id)->frame;
    const auto before =
        selection.interactionScope.normalize({frame.minX() + 10, frame.minY() + 10});
    ASSERT_TRUE(before);
    const double s1 = std::min(selection.width / frame.width(), selection.height / frame.height());
    EXPECT_NEAR(before->x, 10 * s1 / selection.width, 1e-9);

    server->run({"xdotool", "windowmove", std::to_string(w.id), "200", "100"});
    for (int i = 0; i < 100; ++i) {
        const auto f = CaptureSelection::windowFrame(w.id, w.pid);
        if (f && f->minX() > frame.minX() + 50) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto moved = CaptureSelection::windowFrame(w.id, w.pid);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->minX() - frame.minX(), 100, 1);
    const auto after =
        selection.interactionScope.normalize({moved->minX() + 10, moved->minY() + 10});
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->x, 10 * s1 / selection.width, 1e-9);
    EXPECT_TRUE(selection.read()->sourceExists);

    server->stop(w.pid);
    server->waitGone(w.id);
    EXPECT_FALSE(selection.interactionScope.normalize({moved->minX() + 10, moved->minY() + 10}));
    EXPECT_FALSE(
        selection.interactionScope.normalized(Rect(moved->minX() + 10, moved->minY() + 10, 5, 5)));
    EXPECT_FALSE(selection.read()->sourceExists);
}

TEST_F(CaptureSourcesTest, TransientDialogJoinsThePrimaryFilterOnlyWithAnAdditionalApplication)
{
    Spec dialog = spec("Dialog", 150, 150, 200, 100);
    dialog.type = "DIALOG";
    dialog.transientForIndex = 0;
    const auto main =
        server->openWindow(spec("Main", 100, 100, 500, 400), {dialog, spec("Unrelated", 700, 100)});
    const auto ids = server->lastWindows();
    const auto other = server->openWindow(spec("Other", 700, 500, 200, 100));
    const SourceCatalog catalog = SourceCatalog::loadNow();
    const std::uint32_t displayID = catalog.displays.at(0).id;
    RecordingSelection s;
    s.primary = RecordingPrimary::window(ids[0]);
    s.displayID = displayID;

    const auto alone = ScreenCaptureSources::resolve(catalog, s);
    EXPECT_EQ(alone.primary.windows, std::vector<std::uint32_t>{ids[0]});

    s.additionalAppPID = other.pid;
    const auto together = ScreenCaptureSources::resolve(catalog, s);
    EXPECT_EQ(together.primary.windows, (std::vector<std::uint32_t>{ids[0], ids[1]}));
    const auto state = together.read();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->sourceExists);
    EXPECT_TRUE(state->targets.contains(other.id));

    WindowParents::setAvailableForTesting(false);
    const auto noParents = ScreenCaptureSources::resolve(catalog, s);
    EXPECT_EQ(noParents.primary.windows, std::vector<std::uint32_t>{ids[0]});
    (void)main;
}

TEST_F(CaptureSourcesTest, ApplicationReaderFollowsTheProcess)
{
    const auto app = server->openWindow(spec("App"));
    const SourceCatalog catalog = SourceCatalog::loadNow();
    RecordingSelection s;
    s.primary = RecordingPrimary::application(app.pid);
    s.displayID = catalog.displays.at(0).id;
    const auto selection = ScreenCaptureSources::resolve(catalog, s);
    EXPECT_TRUE(selection.read()->sourceExists);
    server->stop(app.pid);
    EXPECT_FALSE(selection.read()->sourceExists);
    // The catalog loaded now no longer has it.
    EXPECT_THROW(ScreenCaptureSources::resolve(SourceCatalog::loadNow(), s), CaptureFailure);
}

} // namespace
} // namespace kestio

namespace kestio {
namespace {

TEST(CaptureSourcesTwoMonitors, WindowsBelongToTheMonitorShowingMostOfThem)
{
    XServer::Options options;
    options.twoMonitors = true;
    if (!XServer::available(options)) {
        GTEST_SKIP() << "Xorg with the dummy driver, xrandr or openbox missing";
    }
    XServer server(options);
    const auto left = server.openWindow(spec("Left", 100, 100, 400, 300));
    const auto right = server.openWindow(spec("Right", 2200, 100, 400, 300));
    // Straddling the border with equal parts (the frame's decorations are symmetric
    // horizontally: shift by half the frame's extra width).
    const auto straddling = server.openWindow(spec("Straddling", 1720, 500, 400, 200));
    const SourceCatalog catalog = SourceCatalog::loadNow();
    ASSERT_EQ(catalog.displays.size(), 2u);
    EXPECT_EQ(catalog.displays[0].name, "LEFT");
    EXPECT_EQ(catalog.displays[1].frame, Rect(1920, 0, 1920, 1080));
    EXPECT_EQ(ScreenCaptureSources::mainDisplayID(), catalog.displays[0].id);
    const auto listed = ScreenCaptureSources::recordingCatalog(catalog);
    auto displayOf = [&](std::uint32_t id) {
        for (const auto &w : listed.windows) {
            if (w.windowID == id) {
                return w.displayID;
            }
        }
        return 0u;
    };
    EXPECT_EQ(displayOf(left.id), catalog.displays[0].id);
    EXPECT_EQ(displayOf(right.id), catalog.displays[1].id);
    const Rect frame = find(catalog.windows, straddling.id)->frame;
    const double onLeft = 1920 - frame.minX();
    const double onRight = frame.maxX() - 1920;
    EXPECT_EQ(displayOf(straddling.id),
              onRight > onLeft ? catalog.displays[1].id : catalog.displays[0].id);

    // A window recorded on the left monitor after it moved right is refused.
    RecordingSelection s;
    s.primary = RecordingPrimary::window(left.id);
    s.displayID = catalog.displays[0].id;
    EXPECT_NO_THROW(ScreenCaptureSources::resolve(catalog, s));
    server.run({"xdotool", "windowmove", std::to_string(left.id), "2400", "300"});
    std::optional<SourceCatalog> moved;
    for (int i = 0; i < 100; ++i) {
        moved = SourceCatalog::loadNow();
        if (find(moved->windows, left.id) && find(moved->windows, left.id)->frame.minX() > 1920) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    try {
        ScreenCaptureSources::resolve(*moved, s);
        ADD_FAILURE() << "resolved a window that moved to the other monitor";
    } catch (const CaptureFailure &failure) {
        EXPECT_EQ(failure.kind(), CaptureFailureCase::SourceUnavailable);
    }
}

} // namespace
} // namespace kestio
