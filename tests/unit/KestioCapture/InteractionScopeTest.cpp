#include <KestioCapture/InteractionScope.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace kestio {
namespace {

constexpr pid_t studio = 4242;
constexpr pid_t app = 100;
constexpr pid_t other = 200;

// A fixed 1000×800 display frame normalized as fractions.
InteractionScope scopeOf(std::set<std::uint32_t> windows, std::set<pid_t> apps, bool whole)
{
    InteractionScope scope;
    scope.windowIDs = std::move(windows);
    scope.applicationPIDs = std::move(apps);
    scope.wholeDisplay = whole;
    scope.ownPID = studio;
    scope.normalize = [](Point p) -> std::optional<Point> {
        const Rect frame(0, 0, 1000, 800);
        if (!frame.contains(p)) {
            return std::nullopt;
        }
        return Point{p.x / 1000, p.y / 800};
    };
    return scope;
}

InteractionWindow window(std::uint32_t id,
                         pid_t owner,
                         Rect frame,
                         int layer = 0,
                         std::optional<std::uint32_t> parent = std::nullopt)
{
    return {id, owner, layer, frame, parent};
}

TEST(InteractionScope, ForeignWindowAboveTheRecordedOneHidesIt)
{
    const auto scope = scopeOf({1}, {}, false);
    const std::vector windows{window(2, other, {50, 50, 100, 100}),
                              window(1, app, {0, 0, 500, 500})};
    EXPECT_FALSE(scope.pointer({60, 60}, windows));
    const auto beside = scope.pointer({300, 300}, windows);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->second->id, 1u);
    EXPECT_DOUBLE_EQ(beside->first.x, 0.3);
}

TEST(InteractionScope, TransientSheetOfTheRecordedWindowCountsAndIsNamed)
{
    const auto scope = scopeOf({1}, {}, false);
    const std::vector windows{window(3, app, {100, 100, 50, 50}, 0, 1u),
                              window(1, app, {0, 0, 500, 500})};
    const auto hit = scope.pointer({110, 110}, windows);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->second->id, 3u);
    // A parent of another owner does not count.
    const std::vector foreignParent{window(3, other, {100, 100, 50, 50}, 0, 1u),
                                    window(1, app, {0, 0, 500, 500})};
    EXPECT_FALSE(scope.pointer({110, 110}, foreignParent));
    // A parent loop ends.
    const std::vector loop{window(3, app, {100, 100, 50, 50}, 0, 4u),
                           window(4, app, {0, 0, 10, 10}, 0, 3u)};
    EXPECT_FALSE(scope.pointer({110, 110}, loop));
}

TEST(InteractionScope, StudioWindowOnTopIsNeverRecordedContent)
{
    struct Case
    {
        const char *name;
        InteractionScope scope;
    };
    const std::vector<Case> cases{{"window", scopeOf({9}, {}, false)},
                                  {"application", scopeOf({}, {studio}, false)},
                                  {"display", scopeOf({}, {}, true)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector windows{window(9, studio, {0, 0, 300, 300}),
                                  window(1, app, {0, 0, 500, 500})};
        EXPECT_FALSE(c.scope.pointer({10, 10}, windows));
    }
}

TEST(InteractionScope, BareDesktopCountsOnlyForAWholeDisplay)
{
    const std::vector windows{window(1, app, {0, 0, 100, 100})};
    const auto whole = scopeOf({}, {}, true).pointer({500, 500}, windows);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->second);
    EXPECT_DOUBLE_EQ(whole->first.y, 500.0 / 800);
    EXPECT_FALSE(scopeOf({1}, {}, false).pointer({500, 500}, windows));
    // Outside the captured area nothing counts.
    EXPECT_FALSE(scopeOf({}, {}, true).pointer({1000, 10}, windows));
}

TEST(InteractionScope, FocusedWindowByAccessibilityFrame)
{
    const auto scope = scopeOf({}, {app}, false);
    const std::vector windows{window(1, app, {10, 10, 200, 100}),
                              window(2, app, {11, 11, 201, 99}),
                              window(3, app, {400, 400, 100, 100})};
    // Two windows within 2 pt: ambiguous.
    EXPECT_FALSE(scope.focusedWindow(app, Rect(10.5, 10.5, 200, 100), windows));
    const auto one = scope.focusedWindow(app, Rect(401.9, 399, 98.1, 101), windows);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id, 3u);
    EXPECT_FALSE(scope.focusedWindow(app, Rect(402, 400, 100, 100), windows));
    EXPECT_FALSE(scope.focusedWindow(studio,
                                     Rect(10, 10, 200, 100),
                                     {window(7, studio, {10, 10, 200, 100})}));
    EXPECT_FALSE(scope.focusedWindow(0, std::nullopt, windows));
}

TEST(InteractionScope, FocusedWindowWithoutFrameFollowsTheLayerZeroRule)
{
    const auto scope = scopeOf({}, {app}, false);
    EXPECT_FALSE(scope.focusedWindow(app, std::nullopt, {window(1, app, {10, 10, 50, 50}, 3)}));
    EXPECT_EQ(scope.focusedWindow(app, std::nullopt, {window(1, app, {10, 10, 50, 50})})->id, 1u);
    const std::vector two{window(5, app, {10, 10, 50, 50}, 101), window(6, app, {0, 0, 1000, 800})};
    // The far corner one value inside is still on the capture.
    EXPECT_EQ(scope.focusedWindow(app, std::nullopt, two)->id, 6u);
    const std::vector beyond{window(5, app, {10, 10, 50, 50}, 101),
                             window(6, app, {0, 0, 1001, 800})};
    EXPECT_FALSE(scope.focusedWindow(app, std::nullopt, beyond));
    const auto single = scopeOf({6}, {}, false);
    EXPECT_FALSE(single.focusedWindow(app, std::nullopt, two)) << "window 5 is not in the scope";
}

TEST(InteractionScope, ContainmentAndRectangles)
{
    const auto scope = scopeOf({}, {}, true);
    EXPECT_TRUE(scope.containsEntirely({900, 700, 100, 100}, {0, 0, 1000, 800}));
    EXPECT_FALSE(scope.containsEntirely({900, 700, 101, 100}, {0, 0, 1000, 800}));
    EXPECT_FALSE(scope.containsEntirely({900, 700, 0, 100}, {0, 0, 1000, 800}));
    EXPECT_FALSE(scope.containsEntirely({10, 10, 20, 20}, {15, 0, 1000, 800}));
    const auto r = scope.normalized({500, 400, 500, 400});
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->minX(), 0.5);
    EXPECT_NEAR(r->width(), 0.5, 1e-12);
    EXPECT_FALSE(scope.normalized({500, 400, 501, 400}));
    EXPECT_FALSE(scope.normalized({500, 400, 0, 10}));
    auto withRect = scope;
    withRect.normalizeRect = [](const Rect &) {
        return std::optional(Rect(1, 2, 3, 4));
    };
    EXPECT_EQ(withRect.normalized({0, 0, 0, 0}), Rect(1, 2, 3, 4));
}

TEST(InteractionFocusContinuity, GapsLongerThanAQuarterSecondRestart)
{
    InteractionFocusContinuity c;
    EXPECT_EQ(c.since, std::numeric_limits<double>::infinity());
    c.observe(1u, 10.0);
    c.observe(1u, 10.2);
    EXPECT_EQ(c.since, 10.0);
    c.observe(1u, 10.5);
    EXPECT_EQ(c.since, 10.5) << "0.3 s after the last observation";
    c.observe(std::nullopt, 10.6);
    EXPECT_FALSE(c.window);
    EXPECT_EQ(c.since, 10.6);
    c.observe(2u, 10.7);
    EXPECT_EQ(c.window, 2u);
    EXPECT_EQ(c.lastSeen, 10.7);
    c.reset();
    EXPECT_EQ(c, InteractionFocusContinuity{});
}

TEST(InteractionScope, DefaultsToThisProcessAsTheStudio)
{
    InteractionScope scope;
    scope.wholeDisplay = true;
    EXPECT_EQ(scope.studioPID(), ::getpid());
    EXPECT_FALSE(scope.contains(window(1, ::getpid(), {0, 0, 1, 1})));
    EXPECT_TRUE(scope.contains(window(1, app, {0, 0, 1, 1})));
}

} // namespace
} // namespace kestio
