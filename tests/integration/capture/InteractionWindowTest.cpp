#include <KestioCapture/InteractionScope.h>
#include <KestioCapture/WindowParents.h>
#include <KestioTestSupport/XServer.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace kestio {
namespace {

using test::XServer;

const InteractionWindow *find(const std::vector<InteractionWindow> &windows, std::uint32_t id)
{
    const auto it =
        std::find_if(windows.begin(), windows.end(), [&](const auto &w) { return w.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

class InteractionWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::available()) {
            GTEST_SKIP() << "Xvfb or openbox missing";
        }
        server.emplace(XServer::Options{1280, 800, true, false});
    }
    void TearDown() override { WindowParents::setAvailableForTesting(true); }

    std::optional<XServer> server;
};

TEST_F(InteractionWindowTest, ListsOnScreenWindowsFrontToBackWithParentsOfTheRecordedOwner)
{
    XServer::WindowSpec main;
    main.x = 100;
    main.y = 100;
    main.width = 500;
    main.height = 400;
    main.title = "Main";
    XServer::WindowSpec sheet;
    sheet.x = 150;
    sheet.y = 150;
    sheet.width = 200;
    sheet.height = 100;
    sheet.title = "Sheet";
    sheet.type = "DIALOG";
    sheet.transientForIndex = 0;
    XServer::WindowSpec clear = sheet;
    clear.transientForIndex.reset();
    clear.title = "Clear";
    clear.opacity = 0.0;
    XServer::WindowSpec desk;
    desk.type = "DESKTOP";
    desk.x = 0;
    desk.y = 0;
    desk.width = 1280;
    desk.height = 800;
    const auto recorded = server->openWindow(main, {sheet, clear, desk});
    const auto ids = server->lastWindows();
    ASSERT_EQ(ids.size(), 4u);
    XServer::WindowSpec foreign;
    foreign.x = 400;
    foreign.y = 300;
    foreign.title = "Foreign";
    const auto above = server->openWindow(foreign);
    const auto own = server->openOwnWindow(700, 500, 100, 100, "Studio");

    const auto windows = InteractionWindow::visible({ids[0]});
    ASSERT_TRUE(find(windows, ids[0]));
    ASSERT_TRUE(find(windows, ids[1]));
    EXPECT_FALSE(find(windows, ids[2])) << "alpha 0";
    EXPECT_FALSE(find(windows, ids[3])) << "desktop element";
    EXPECT_EQ(find(windows, ids[1])->parentID, ids[0]);
    EXPECT_EQ(find(windows, ids[0])->parentID, std::nullopt);
    EXPECT_EQ(find(windows, above.id)->parentID, std::nullopt);
    EXPECT_EQ(find(windows, own)->owner, ::getpid());
    EXPECT_EQ(find(windows, ids[0])->owner, recorded.pid);
    // Front to back: the studio window opened last is first.
    EXPECT_EQ(windows.front().id, own);

    InteractionScope scope;
    scope.windowIDs = {ids[0]};
    scope.normalize = [](Point p) {
        return std::optional(p);
    };
    const auto overForeign = scope.pointer({450, 350}, windows);
    EXPECT_FALSE(overForeign) << "a foreign window above the recorded one";
    const auto sheetHit = scope.pointer({200, 200}, windows);
    ASSERT_TRUE(sheetHit);
    EXPECT_EQ(sheetHit->second->id, ids[1]);

    WindowParents::setAvailableForTesting(false);
    const auto without = InteractionWindow::visible({ids[0]});
    EXPECT_EQ(find(without, ids[1])->parentID, std::nullopt);
    EXPECT_FALSE(scope.pointer({200, 200}, without));
}

} // namespace
} // namespace kestio
