#include <KestioApplication/CaptureFailure.h>
#include <KestioCapture/CaptureSelection.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace kestio {
namespace {

struct SizeCase
{
    Rect frame;
    int width;
    int height;
};

class PixelSize : public ::testing::TestWithParam<SizeCase>
{};

TEST_P(PixelSize, TruncatesEvensAndCaps)
{
    const auto &c = GetParam();
    SCOPED_TRACE(::testing::Message() << c.frame.width() << "x" << c.frame.height());
    EXPECT_EQ(CaptureSelection::pixelSize(c.frame, 1), std::pair(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Table,
                         PixelSize,
                         ::testing::Values(SizeCase{{0, 0, 5120, 2880}, 4096, 2304},
                                           SizeCase{{0, 0, 301.5, 200.7}, 300, 200},
                                           SizeCase{{0, 0, 1, 1}, 2, 2},
                                           SizeCase{{0, 0, 3, 5}, 2, 4},
                                           SizeCase{{0, 0, 1920, 1080}, 1920, 1080},
                                           SizeCase{{0, 0, 8192, 3}, 4096, 2},
                                           SizeCase{{0, 0, 2880, 5120}, 2304, 4096}),
                         [](const ::testing::TestParamInfo<SizeCase> &c) {
                             return std::to_string(static_cast<int>(c.param.frame.width())) + "x"
                                    + std::to_string(static_cast<int>(c.param.frame.height())) + "_"
                                    + std::to_string(c.index);
                         });

TEST(CaptureSelectionNormalize, PointsKeepLeftAndTopEdgesOnly)
{
    const Rect frame(100, 100, 200, 100);
    EXPECT_EQ(CaptureSelection::normalized(Point{100, 100}, frame, {200, 100}), (Point{0, 0}));
    EXPECT_FALSE(CaptureSelection::normalized(Point{300, 150}, frame, {200, 100}));
    EXPECT_FALSE(CaptureSelection::normalized(Point{150, 200}, frame, {200, 100}));
    const double inside = std::nextafter(300.0, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(CaptureSelection::normalized(Point{inside, 150}, frame, {200, 100}));
    // Scaled to fit a square canvas, content at the top left.
    const auto p = CaptureSelection::normalized(Point{200, 150}, frame, {100, 100});
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->x, 0.5);
    EXPECT_DOUBLE_EQ(p->y, 0.25);
    EXPECT_FALSE(CaptureSelection::normalized(Point{150, 150}, frame, {0, 100}));
}

TEST(CaptureSelectionNormalize, RectanglesAreClippedToTheFrame)
{
    const Rect frame(100, 100, 200, 100);
    EXPECT_EQ(CaptureSelection::normalized(Rect(50, 150, 100, 100), frame, {200, 100}),
              Rect(0, 0.5, 0.25, 0.5));
    EXPECT_FALSE(CaptureSelection::normalized(Rect(300, 100, 10, 10), frame, {200, 100}));
}

x11::MonitorInfo monitor(std::uint32_t id, Rect frame)
{
    return {id, "M" + std::to_string(id), frame, false};
}

x11::WindowInfo window(std::uint32_t id, pid_t pid, Rect frame)
{
    x11::WindowInfo w;
    w.id = id;
    w.pid = pid;
    w.frame = frame;
    w.onScreen = true;
    w.title = "w" + std::to_string(id);
    return w;
}

constexpr std::uint32_t left = 501;
constexpr std::uint32_t right = 502;

SourceCatalog catalog()
{
    SourceCatalog c;
    c.displays = {monitor(left, {0, 0, 1000, 800}), monitor(right, {1000, 0, 1000, 800})};
    c.windows = {window(1, 100, {100, 100, 300, 200}),
                 window(2, 100, {900, 100, 300, 200}),
                 window(3, 200, {1500, 100, 300, 200}),
                 window(4, 100, {800, 100, 400, 200}),
                 window(5, 300, {10, 10, 100, 100})};
    c.applications = {{100, "Editor", "org.example.editor", false},
                      {200, "Term", "xterm", false},
                      {300, "Notes", "notes", false}};
    return c;
}

RecordingSelection windowSelection(std::uint32_t id, std::uint32_t displayID)
{
    RecordingSelection s;
    s.primary = RecordingPrimary::window(id);
    s.displayID = displayID;
    return s;
}

struct ResolveCase
{
    const char *name;
    RecordingSelection selection;
    std::optional<CaptureFailureCase> failure;
};

RecordingSelection with(RecordingSelection s, std::function<void(RecordingSelection &)> change)
{
    change(s);
    return s;
}

class Resolve : public ::testing::TestWithParam<ResolveCase>
{};

TEST_P(Resolve, RefusesWhatNoLongerMatches)
{
    const auto &c = GetParam();
    SCOPED_TRACE(c.name);
    try {
        ScreenCaptureSources::resolve(catalog(), c.selection);
        EXPECT_FALSE(c.failure) << "resolved";
    } catch (const CaptureFailure &failure) {
        ASSERT_TRUE(c.failure) << failure.what();
        EXPECT_EQ(failure.kind(), *c.failure);
    }
}

RecordingSelection application(pid_t pid, std::uint32_t displayID)
{
    RecordingSelection s;
    s.primary = RecordingPrimary::application(pid);
    s.displayID = displayID;
    return s;
}

RecordingSelection displaySelection(std::uint32_t id, std::uint32_t displayID)
{
    RecordingSelection s;
    s.primary = RecordingPrimary::display(id);
    s.displayID = displayID;
    return s;
}

constexpr auto unavailable = CaptureFailureCase::SourceUnavailable;
constexpr auto invalid = CaptureFailureCase::InvalidScope;

INSTANTIATE_TEST_SUITE_P(
    Table,
    Resolve,
    ::testing::Values(
        ResolveCase{"window", windowSelection(1, left), std::nullopt},
        ResolveCase{"moved to the other monitor", windowSelection(3, left), unavailable},
        ResolveCase{"mostly on the other monitor", windowSelection(2, left), unavailable},
        ResolveCase{"equal parts: first wins", windowSelection(4, left), std::nullopt},
        ResolveCase{"equal parts: not the second", windowSelection(4, right), unavailable},
        ResolveCase{"gone window", windowSelection(9, left), unavailable},
        ResolveCase{"unknown display", windowSelection(1, 77), unavailable},
        ResolveCase{"owner matches",
                    with(windowSelection(1, left), [](auto &s) { s.expectedOwnerPID = 100; }),
                    std::nullopt},
        ResolveCase{"owner mismatch",
                    with(windowSelection(1, left), [](auto &s) { s.expectedOwnerPID = 101; }),
                    unavailable},
        ResolveCase{"bundle mismatch",
                    with(windowSelection(1, left),
                         [](auto &s) { s.expectedBundleIdentifier = "org.example.Editor"; }),
                    unavailable},
        ResolveCase{"additional application missing",
                    with(windowSelection(1, left), [](auto &s) { s.additionalAppPID = 999; }),
                    unavailable},
        ResolveCase{"additional owns the window",
                    with(windowSelection(1, left), [](auto &s) { s.additionalAppPID = 100; }),
                    invalid},
        ResolveCase{"window with additional",
                    with(windowSelection(1, left), [](auto &s) { s.additionalAppPID = 300; }),
                    std::nullopt},
        ResolveCase{"application", application(200, right), std::nullopt},
        ResolveCase{"application quit", application(250, right), unavailable},
        ResolveCase{
            "application bundle mismatch",
            with(application(200, right), [](auto &s) { s.expectedBundleIdentifier = "XTerm"; }),
            unavailable},
        ResolveCase{"application ignores expected owner",
                    with(application(200, right), [](auto &s) { s.expectedOwnerPID = 1; }),
                    std::nullopt},
        ResolveCase{"application is its additional",
                    with(application(200, right), [](auto &s) { s.additionalAppPID = 200; }),
                    invalid},
        ResolveCase{"display", displaySelection(right, right), std::nullopt},
        ResolveCase{"display with an additional application",
                    with(displaySelection(right, right), [](auto &s) { s.additionalAppPID = 200; }),
                    unavailable},
        ResolveCase{"display differs from displayID", displaySelection(right, left), unavailable}),
    [](const auto &param) {
        std::string name = param.param.name;
        for (char &ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(CaptureSelectionRules, CombinationsThatCannotBeRecorded)
{
    const auto d = monitor(left, {0, 0, 1000, 800});
    const auto w = window(1, 100, {100, 100, 300, 200});
    const CatalogApplication owner{100, "Editor", "editor", false};
    const CatalogApplication other{200, "Term", "xterm", false};
    const CatalogApplication notifications{300, "Notes", "DUNST", false};
    const CatalogApplication apple{301, "Centre", "com.apple.NotificationCenterUI", false};
    auto kind = [](auto make) -> std::optional<CaptureFailureCase> {
        try {
            make();
            return std::nullopt;
        } catch (const CaptureFailure &f) {
            return f.kind();
        }
    };
    EXPECT_EQ(kind([&] { CaptureSelection::window(w, nullptr, nullptr, d, {}); }), invalid)
        << "no owner";
    EXPECT_EQ(kind([&] { CaptureSelection::window(w, &owner, &owner, d, {}); }), invalid);
    EXPECT_EQ(kind([&] {
                  CaptureSelection::window(window(1, 100, {1000, 0, 5, 5}), &owner, nullptr, d, {});
              }),
              invalid)
        << "not on the display";
    EXPECT_EQ(kind([&] { CaptureSelection::window(w, &owner, &notifications, d, {}); }), invalid);
    EXPECT_EQ(kind([&] { CaptureSelection::application(apple, nullptr, d); }), invalid);
    EXPECT_EQ(kind([&] { CaptureSelection::application(owner, &notifications, d); }), invalid);
    EXPECT_EQ(kind([&] {
                  CaptureSelection::display(monitor(left, {0, 0, 0, 800}), nullptr);
              }),
              invalid);
    EXPECT_EQ(kind([&] { CaptureSelection::application(owner, &other, d); }), std::nullopt);
}

TEST(CaptureSelectionRules, FiltersScopesAndConfigurations)
{
    const auto d = monitor(left, {0, 0, 1000, 800});
    const CatalogApplication owner{100, "Editor", "editor", false};
    const CatalogApplication other{200, "Term", "xterm", false};

    const auto alone =
        CaptureSelection::window(window(1, 100, {100, 100, 301.5, 200.7}), &owner, nullptr, d, {});
    EXPECT_EQ(alone.primary.kind, ContentFilter::Kind::IndependentWindow);
    EXPECT_FALSE(alone.secondary);
    EXPECT_TRUE(alone.independentWindow);
    EXPECT_EQ(alone.width, 300);
    EXPECT_EQ(alone.interactionScope.windowIDs, std::set<std::uint32_t>{1});
    EXPECT_TRUE(alone.interactionScope.applicationPIDs.empty());
    const auto c = alone.configuration(false);
    EXPECT_TRUE(c.scalesToFit && c.preservesAspectRatio && c.ignoreShadowsSingleWindow);
    EXPECT_EQ(c.streamName, "Kestio · 录制来源");
    EXPECT_EQ(c.queueDepth, 5);
    EXPECT_DOUBLE_EQ(c.minimumFrameInterval, 1.0 / 30);
    EXPECT_FALSE(c.showsCursor || c.capturesAudio || c.captureMicrophone);

    const auto together =
        CaptureSelection::window(window(1, 100, {100, 100, 300, 200}), &owner, &other, d, {});
    EXPECT_EQ(together.primary.kind, ContentFilter::Kind::DisplayIncludingWindows);
    EXPECT_EQ(together.primary.windows, std::vector<std::uint32_t>{1});
    ASSERT_TRUE(together.secondary);
    EXPECT_EQ(together.secondary->applications, std::vector<pid_t>{200});
    EXPECT_EQ(together.width, 1000);
    EXPECT_EQ(together.configuration(true).streamName, "Kestio · 附加应用");
    EXPECT_FALSE(together.configuration(false).scalesToFit);
    EXPECT_EQ(together.interactionScope.normalize({500, 400}), (Point{0.5, 0.5}));

    const auto app = CaptureSelection::application(owner, &other, d);
    EXPECT_EQ(app.primary.applications, (std::vector<pid_t>{100, 200}));
    EXPECT_EQ(app.interactionScope.applicationPIDs, (std::set<pid_t>{100, 200}));
    EXPECT_FALSE(app.primary.includeMenuBar);

    const auto whole = CaptureSelection::display(d, nullptr);
    EXPECT_EQ(whole.primary.kind, ContentFilter::Kind::DisplayExcludingApplications);
    EXPECT_EQ(whole.primary.applications, std::vector<pid_t>{::getpid()}) << "the studio, always";
    EXPECT_TRUE(whole.primary.includeMenuBar);
    EXPECT_TRUE(whole.interactionScope.wholeDisplay);
}

TEST(ScreenCaptureSourcesCatalog, ListsWindowsWithApplicationsAndDisplays)
{
    auto c = catalog();
    c.windows[0].title = "";
    c.windows.push_back(window(6, 400, {100, 100, 10, 10}));  // no application
    c.windows.push_back(window(7, 100, {3000, 100, 10, 10})); // meets no display
    const auto listed = ScreenCaptureSources::recordingCatalog(c);
    ASSERT_EQ(listed.windows.size(), 5u);
    EXPECT_EQ(listed.windows[0].title, "Editor")
        << "an untitled window is listed under its application";
    EXPECT_EQ(listed.windows[0].displayID, left);
    EXPECT_EQ(listed.windows[2].displayID, right);
    EXPECT_EQ(listed.windows[3].displayID, left) << "equal parts";
    ASSERT_EQ(listed.displays.size(), 2u);
    EXPECT_FALSE(listed.displays[0].name) << "no Qt screen of that name";
    EXPECT_EQ(listed.applications[1].bundleIdentifier, "xterm");
}

} // namespace
} // namespace kestio
