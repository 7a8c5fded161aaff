#include <KestioTestSupport/XServer.h>

#include <gtest/gtest.h>

#include <string>

namespace kestio::test {
namespace {

TEST(XServerFixture, OpensManagedWindowsOfAnotherProcess)
{
    if (!XServer::available()) {
        GTEST_SKIP() << "Xvfb or openbox missing";
    }
    XServer server;
    ASSERT_FALSE(server.display().empty());
    XServer::WindowSpec spec;
    spec.title = "Fixture";
    const auto window = server.openWindow(spec);
    EXPECT_NE(window.id, 0u);
    EXPECT_TRUE(server.waitManaged(window.id));
    const std::string listing = server.run({"wmctrl", "-lp"});
    EXPECT_NE(listing.find("Fixture"), std::string::npos) << listing;
    EXPECT_NE(listing.find(std::to_string(window.pid)), std::string::npos) << listing;
    server.stop(window.pid);
    EXPECT_TRUE(server.waitGone(window.id));
}

} // namespace
} // namespace kestio::test

namespace kestio::test {
namespace {

TEST(XServerFixture, StartsACompositorWhenAsked)
{
    XServer::Options options;
    options.compositor = true;
    if (!XServer::available(options)) {
        GTEST_SKIP() << "Xvfb, openbox or xcompmgr missing";
    }
    XServer server(options);
    const std::string owner = server.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    EXPECT_NE(owner.find("window id"), std::string::npos) << owner;
    XServer::WindowSpec spec;
    spec.title = "Composited";
    spec.opacity = 0.5;
    const auto window = server.openWindow(spec);
    EXPECT_TRUE(server.waitManaged(window.id));
}

} // namespace
} // namespace kestio::test
