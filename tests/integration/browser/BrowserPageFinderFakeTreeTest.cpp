#include "FakeAccessibleTree.h"

#include <KestioCapture/BrowserCaptureMetadata.h>
#include <KestioCapture/BrowserPageFinder.h>
#include <KestioTestSupport/CaseNames.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <unistd.h>

namespace kestio::test {
namespace {

using Node = FakeAccessibleTree::Node;

const Rect kWindow(100, 100, 800, 600);
constexpr const char *kTitle = "Page - Browser";

x11::WindowInfo windowInfo(std::optional<std::string> title = kTitle, Rect frame = kWindow)
{
    x11::WindowInfo w;
    w.id = 1;
    w.pid = ::getpid();
    w.title = std::move(title);
    w.frame = frame;
    w.client = frame;
    w.outer = frame;
    return w;
}

Node container(std::uint32_t role, std::vector<std::string> children, Rect extents = kWindow)
{
    Node n;
    n.role = role;
    n.extents = extents;
    n.children = std::move(children);
    return n;
}

Node web(Rect extents, std::optional<std::string> uri = std::nullopt, bool showing = true)
{
    Node n;
    n.role = role::documentWeb;
    n.extents = extents;
    n.showing = showing;
    n.document = std::map<std::string, std::string>{};
    if (uri) {
        (*n.document)["URI"] = *uri;
    }
    return n;
}

Node frame(std::vector<std::string> children,
           std::string name = kTitle,
           Rect extents = kWindow,
           std::map<std::string, std::string> document = {})
{
    Node n = container(role::frame, std::move(children), extents);
    n.name = std::move(name);
    n.document = std::move(document);
    return n;
}

class BrowserPageFinderFakeTree : public ::testing::Test
{
protected:
    void application(std::vector<std::string> frames)
    {
        tree.set("/app", container(role::application, std::move(frames), Rect(0, 0, 0, 0)));
    }
    std::shared_ptr<BrowserViewport> make(const x11::WindowInfo &window = windowInfo())
    {
        return BrowserViewport::make(window, "chromium", ::getpid());
    }

    TempDir folder;
    PrivateBus bus{folder.path()};
    FakeAccessibleTree tree{bus.address()};
};

struct TreeCase
{
    const char *name;
    std::function<void(FakeAccessibleTree &)> build;
    std::optional<Rect> page;
    std::vector<std::string> unvisited;
};

void PrintTo(const TreeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrowserPageFinderSearch : public BrowserPageFinderFakeTree,
                                public ::testing::WithParamInterface<TreeCase>
{};

TEST_P(BrowserPageFinderSearch, FindsThePage)
{
    const TreeCase &c = GetParam();
    SCOPED_TRACE(c.name);
    application({"/f"});
    c.build(tree);
    const auto finder = make();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->frame(kWindow), c.page);
    for (const std::string &path : c.unvisited) {
        EXPECT_EQ(tree.calls(path), 0) << path;
    }
}

// A chain of panels from the window down to a web area, `panels` long.
void chain(FakeAccessibleTree &tree, int panels)
{
    tree.set("/f", frame({"/p0"}));
    for (int i = 0; i < panels; ++i) {
        const std::string next = i + 1 < panels ? "/p" + std::to_string(i + 1) : "/d";
        tree.set("/p" + std::to_string(i), container(role::panel, {next}));
    }
    tree.set("/d", web(Rect(100, 200, 800, 500)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BrowserPageFinderSearch,
    ::testing::Values(
        TreeCase{"the largest visible web area without an address",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/p"}));
                     fake.set("/p", container(role::panel, {"/d1", "/d2"}));
                     fake.set("/d1", web(Rect(100, 200, 800, 100), "file:///a"));
                     fake.set("/d2", web(Rect(100, 300, 800, 400), "file:///b"));
                 },
                 Rect(100, 300, 800, 400),
                 {}},
        TreeCase{"the window's address wins over a larger area",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d1", "/d2"}, kTitle, kWindow, {{"URI", "file:///b"}}));
                     fake.set("/d1", web(Rect(100, 150, 800, 550), "file:///a"));
                     fake.set("/d2", web(Rect(100, 600, 800, 100), "file:///b"));
                 },
                 Rect(100, 600, 800, 100),
                 {}},
        TreeCase{
            "Gecko's DocURL names the addresses",
            [](FakeAccessibleTree &fake) {
                fake.set("/f", frame({"/d1", "/d2"}, kTitle, kWindow, {{"DocURL", "file:///b"}}));
                Node d1 = web(Rect(100, 150, 800, 550));
                d1.document = std::map<std::string, std::string>{{"DocURL", "file:///a"}};
                Node d2 = web(Rect(100, 600, 800, 100));
                d2.document = std::map<std::string, std::string>{{"DocURL", "file:///b"}};
                fake.set("/d1", d1);
                fake.set("/d2", d2);
            },
            Rect(100, 600, 800, 100),
            {}},
        TreeCase{"an address that names no web area leaves the largest",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d1", "/d2"}, kTitle, kWindow, {{"URI", "file:///c"}}));
                     fake.set("/d1", web(Rect(100, 150, 800, 550), "file:///a"));
                     fake.set("/d2", web(Rect(100, 600, 800, 100), "file:///b"));
                 },
                 Rect(100, 150, 800, 550),
                 {}},
        TreeCase{"a scroll pane around the web area gives the pane",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/s"}));
                     fake.set("/s", container(role::scrollPane, {"/p"}, Rect(100, 150, 800, 550)));
                     fake.set("/p", container(role::panel, {"/d"}));
                     fake.set("/d", web(Rect(100, 150, 800, 3000)));
                 },
                 Rect(100, 150, 800, 550),
                 {}},
        TreeCase{
            "Gecko's shape: the chrome document's address, tabs in scroll panes",
            [](FakeAccessibleTree &fake) {
                // As firefox-esr 153 shows it: the window's own document is the browser
                // chrome, web areas report no extents, hidden tabs are not showing.
                fake.set("/f",
                         frame({"/t", "/p"},
                               kTitle,
                               kWindow,
                               {{"DocURL", "chrome://browser/content/browser.xhtml"}}));
                fake.set("/t", container(role::toolBar, {}, Rect(100, 100, 800, 44)));
                fake.set("/p", container(role::panel, {"/s1", "/s2"}, Rect(100, 185, 800, 515)));
                for (const char *tab : {"1", "2"}) {
                    const std::string n = tab;
                    fake.set("/s" + n,
                             container(role::scrollPane, {"/i" + n}, Rect(100, 185, 800, 515)));
                    fake.set("/i" + n,
                             container(role::internalFrame, {"/d" + n}, Rect(100, 185, 800, 515)));
                    Node d = web(Rect(-1, -1, -1, -1), std::nullopt, n == "1");
                    d.document = std::map<std::string, std::string>{{"DocURL", "file:///p"}};
                    fake.set("/d" + n, d);
                }
            },
            Rect(100, 185, 800, 515),
            {}},
        TreeCase{"a web area under a tool bar is never found",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/t"}));
                     fake.set("/t", container(role::toolBar, {"/d"}));
                     fake.set("/d", web(Rect(100, 150, 800, 550)));
                 },
                 std::nullopt,
                 {"/d"}},
        TreeCase{"a web area that is not showing does not count",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d1", "/d2"}));
                     fake.set("/d1", web(Rect(100, 150, 800, 550), std::nullopt, false));
                     fake.set("/d2", web(Rect(100, 600, 800, 100)));
                 },
                 Rect(100, 600, 800, 100),
                 {}},
        TreeCase{"1 pt beyond the window is used, clipped",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d"}));
                     fake.set("/d", web(Rect(99, 150, 802, 551)));
                 },
                 Rect(100, 150, 800, 550),
                 {}},
        TreeCase{"2 pt beyond the window is not",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d"}));
                     fake.set("/d", web(Rect(98, 150, 804, 550)));
                 },
                 std::nullopt,
                 {}},
        TreeCase{"an equal area keeps the earlier one",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d1", "/d2"}));
                     fake.set("/d1", web(Rect(100, 100, 400, 600)));
                     fake.set("/d2", web(Rect(500, 100, 400, 600)));
                 },
                 Rect(100, 100, 400, 600),
                 {}},
        TreeCase{"an unreadable role skips the subtree",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/b"}));
                     Node broken = container(role::panel, {"/d"});
                     broken.broken = true;
                     fake.set("/b", broken);
                     fake.set("/d", web(Rect(100, 150, 800, 550)));
                 },
                 std::nullopt,
                 {"/d"}},
        TreeCase{"a web area's children are never visited",
                 [](FakeAccessibleTree &fake) {
                     fake.set("/f", frame({"/d1"}));
                     Node outer = web(Rect(100, 600, 800, 100));
                     outer.children = {"/d2"};
                     fake.set("/d1", outer);
                     fake.set("/d2", web(Rect(100, 150, 800, 550)));
                 },
                 Rect(100, 600, 800, 100),
                 {"/d2"}},
        TreeCase{"the budget of 400 counts the window's element",
                 [](FakeAccessibleTree &fake) { chain(fake, 398); },
                 Rect(100, 200, 800, 500),
                 {}},
        TreeCase{"one element beyond the budget",
                 [](FakeAccessibleTree &fake) { chain(fake, 399); },
                 std::nullopt,
                 {"/d"}}),
    kestio::test::ByName());

struct MatchCase
{
    const char *name;
    std::vector<std::pair<std::string, Rect>> frames;
    x11::WindowInfo window;
    // The index of the frame chosen; none when no finder is made.
    std::optional<int> chosen;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrowserPageFinderMatch : public BrowserPageFinderFakeTree,
                               public ::testing::WithParamInterface<MatchCase>
{};

TEST_P(BrowserPageFinderMatch, ChoosesOneWindow)
{
    const MatchCase &c = GetParam();
    SCOPED_TRACE(c.name);
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        const std::string f = "/f" + std::to_string(i);
        const std::string d = "/d" + std::to_string(i);
        frames.push_back(f);
        tree.set(f, frame({d}, c.frames[i].first, c.frames[i].second));
        // Each window's page tells which window was chosen: its height is 100 + the index.
        tree.set(d, web(Rect(kWindow.minX(), kWindow.minY() + 50, kWindow.width(), 100 + i)));
    }
    application(frames);
    const auto finder = make(c.window);
    ASSERT_EQ(finder != nullptr, c.chosen.has_value());
    if (finder) {
        const auto page = finder->frame(kWindow);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->height(), 100 + *c.chosen);
    }
}

x11::WindowInfo gtkFramed()
{
    // The captured frame leaves out the 4 pt shadow margins that the browser reports.
    x11::WindowInfo w = windowInfo();
    w.frame = kWindow.insetBy(4, 4);
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BrowserPageFinderMatch,
    ::testing::Values(
        MatchCase{"one frame", {{kTitle, kWindow}}, windowInfo(), 0},
        MatchCase{"one frame within 1 pt, another title",
                  {{"Other", Rect(101, 99, 799, 601)}},
                  windowInfo(),
                  0},
        MatchCase{"2 pt off", {{kTitle, Rect(102, 100, 800, 600)}}, windowInfo(), std::nullopt},
        MatchCase{"the client rectangle with shadow margins", {{kTitle, kWindow}}, gtkFramed(), 0},
        MatchCase{"two frames, the title decides",
                  {{"Other", kWindow}, {kTitle, kWindow}},
                  windowInfo(),
                  1},
        MatchCase{"two frames with equal titles",
                  {{kTitle, kWindow}, {kTitle, kWindow}},
                  windowInfo(),
                  std::nullopt},
        MatchCase{"a captured window without a title",
                  {{"", kWindow}, {"Other", kWindow}},
                  windowInfo(std::nullopt),
                  std::nullopt},
        MatchCase{"no frame matches",
                  {{kTitle, Rect(0, 0, 300, 300)}},
                  windowInfo(),
                  std::nullopt}),
    kestio::test::ByName());

TEST_F(BrowserPageFinderFakeTree, MakesNoCallWithinAQuarterSecondOfAMiss)
{
    application({"/f"});
    tree.set("/f", frame({"/p"}));
    tree.set("/p", container(role::panel, {}));
    const auto finder = make();
    ASSERT_NE(finder, nullptr);
    EXPECT_FALSE(finder->frame(kWindow));
    const int afterMiss = tree.calls();
    EXPECT_FALSE(finder->frame(kWindow));
    EXPECT_FALSE(finder->frame(kWindow));
    EXPECT_EQ(tree.calls(), afterMiss);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tree.set("/p", container(role::panel, {"/d"}));
    tree.set("/d", web(Rect(100, 150, 800, 550)));
    EXPECT_EQ(finder->frame(kWindow), Rect(100, 150, 800, 550));
    EXPECT_GT(tree.calls(), afterMiss);
}

TEST_F(BrowserPageFinderFakeTree, KeepsThePageAndSearchesAgainWhenItLeavesTheWindow)
{
    application({"/f"});
    tree.set("/f", frame({"/d"}));
    tree.set("/d", web(Rect(100, 150, 800, 550)));
    const auto finder = make();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->frame(kWindow), Rect(100, 150, 800, 550));
    const int found = tree.calls();
    // Kept: only the page's extents are read.
    EXPECT_EQ(finder->frame(kWindow), Rect(100, 150, 800, 550));
    EXPECT_EQ(tree.calls(), found + 1);

    // Moved 2 pt beyond the window: searched again at once, no retry interval.
    tree.setExtents("/d", Rect(100, 150, 802, 550));
    const int beforeMove = tree.calls(std::string("/f"));
    EXPECT_FALSE(finder->frame(kWindow));
    EXPECT_GT(tree.calls(std::string("/f")), beforeMove);
    // That search found nothing, so the next call waits for the interval.
    const int afterMiss = tree.calls();
    EXPECT_FALSE(finder->frame(kWindow));
    EXPECT_EQ(tree.calls(), afterMiss);

    // The window follows the page: a frame that holds it finds it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(finder->frame(Rect(100, 100, 802, 600)), Rect(100, 150, 802, 550));
}

TEST_F(BrowserPageFinderFakeTree, ABrowserWithoutADocumentGivesSamplesWithoutAPage)
{
    application({"/f"});
    tree.set("/f", frame({"/p"}));
    tree.set("/p", container(role::panel, {}));
    const auto sampler =
        BrowserCaptureMetadata::maker(windowInfo(), "chromium", ::getpid(), std::nullopt)();
    ASSERT_NE(sampler, nullptr) << "the finder exists";
    CaptureWindowState state;
    state.sourceExists = true;
    state.selectedWindowFrame = kWindow;
    for (int i = 0; i < 3; ++i) {
        sampler->observe(i * 0.5, state, Size{800, 600}, kWindow);
        sampler->finish();
    }
    EXPECT_TRUE(sampler->wantsRetry());
    const auto samples = sampler->finish();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].time(), 0);
    EXPECT_FALSE(samples[0].rect());
    EXPECT_TRUE(samples[0].chromeRects().empty());
}

TEST_F(BrowserPageFinderFakeTree, NoFinderWithoutTheApplicationOnTheBus)
{
    application({"/f"});
    tree.set("/f", frame({}));
    EXPECT_EQ(BrowserViewport::make(windowInfo(), "chromium", ::getpid() + 100000), nullptr);
    EXPECT_EQ(BrowserCaptureMetadata::maker(windowInfo(),
                                            "chromium",
                                            ::getpid() + 100000,
                                            std::nullopt)(),
              nullptr);
}

} // namespace
} // namespace kestio::test
