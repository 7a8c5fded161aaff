#include <KestioDomain/Geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestio {

void PrintTo(const Rect &r, std::ostream *os)
{
    *os << "{" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height
        << "}";
}

namespace {

TEST(Rect, ContainsTakesMinEdgesLeavesMaxEdges)
{
    struct Case
    {
        Rect rect;
        Point point;
        bool open;
        bool closed;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0}, true, true},
        {{0, 0, 1, 1}, {1, 0.5}, false, true},
        {{0, 0, 1, 1}, {0.5, 1}, false, true},
        {{0, 0, 1, 1}, {1, 1}, false, true},
        {{0, 0, 1, 1}, {0.5, 0.5}, true, true},
        {{0, 0, 1, 1}, {-0.1, 0.5}, false, false},
        {{1, 1, -1, -1}, {0, 0}, true, true}, // negative sizes read standardized
        {{1, 1, -1, -1}, {1, 1}, false, true},
        {{0, 0, 0, 1}, {0, 0.5}, false, true}, // empty contains nothing open
        {Rect::null(), {0, 0}, false, false},
        {{0, 0, 1, 1}, {std::nan(""), 0.5}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rect) + " point " + std::to_string(c.point.x) + ","
                     + std::to_string(c.point.y));
        EXPECT_EQ(c.rect.contains(c.point), c.open);
        EXPECT_EQ(c.rect.containsClosed(c.point), c.closed);
    }
}

TEST(Rect, EmptyAndNull)
{
    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_TRUE((Rect{0, 0, 0, 5}).isEmpty());
    EXPECT_TRUE((Rect{0, 0, 5, 0}).isEmpty());
    EXPECT_FALSE((Rect{0, 0, -1, -1}).isEmpty());
    EXPECT_FALSE((Rect{0, 0, 0, 0}).isNull());
    EXPECT_EQ((Rect{1, 1, -1, -2}).standardized(), (Rect{0, -1, 1, 2}));
}

TEST(Rect, UnionTreatsZeroSizeAsItsPoint)
{
    struct Case
    {
        Rect a;
        Rect b;
        Rect expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {2, 2, 0, 0}, {0, 0, 2, 2}},
        {{2, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 2}},
        {Rect::null(), {1, 1, 1, 1}, {1, 1, 1, 1}},
        {{1, 1, 1, 1}, Rect::null(), {1, 1, 1, 1}},
        {{1, 1, -1, -1}, {0.5, 0.5, 1, 1}, {0, 0, 1.5, 1.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " u " + testing::PrintToString(c.b));
        EXPECT_EQ(c.a.united(c.b), c.expected);
    }
    EXPECT_TRUE(Rect::null().united(Rect::null()).isNull());
}

TEST(Rect, Intersection)
{
    EXPECT_EQ((Rect{0, 0, 2, 2}).intersected({1, 1, 2, 2}), (Rect{1, 1, 1, 1}));
    EXPECT_TRUE((Rect{0, 0, 1, 1}).intersected({2, 2, 1, 1}).isNull());
    // Touching edges meet in a zero-width strip, which does not count as intersecting.
    EXPECT_EQ((Rect{0, 0, 1, 1}).intersected({1, 0, 1, 1}), (Rect{1, 0, 0, 1}));
    EXPECT_FALSE((Rect{0, 0, 1, 1}).intersects({1, 0, 1, 1}));
    EXPECT_TRUE((Rect{0, 0, 1, 1}).intersects({0.5, 0.5, 1, 1}));
    EXPECT_TRUE(Rect::null().intersected({0, 0, 1, 1}).isNull());
}

TEST(Clamps, NaNNeverLeaksThroughMax)
{
    const double nan = std::nan("");
    EXPECT_EQ(maxIgnoringNaN(nan, 0), 0);
    EXPECT_EQ(maxIgnoringNaN(0, nan), 0);
    EXPECT_EQ(minIgnoringNaN(nan, 3), 3);
    EXPECT_EQ(clampOr(nan, 0, 1, 0), 0);
    EXPECT_EQ(clampOr(nan, 0, 1, 1), 1);
    EXPECT_EQ(clampOr(2, 0, 1, 0), 1);
    EXPECT_EQ(clampOr(-std::numeric_limits<double>::infinity(), 0, 1, 0), 0);
}

} // namespace
} // namespace kestio
