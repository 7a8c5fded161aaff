#include <KestioDomain/TimeGrid.h>
#include <KestioDomain/TimeRange.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestio {
namespace {

TEST(TimeGrid, SnapsHalvesAwayFromZero)
{
    struct Case
    {
        double input;
        double expected;
    };
    const Case cases[] = {
        {0, 0},
        {2.5 / 600000.0, 3 / 600000.0}, // exact half: away from zero, not to even
        {-2.5 / 600000.0, -3 / 600000.0},
        {0.5 / 600000.0, 1 / 600000.0},
        {-0.5 / 600000.0, -1 / 600000.0},
        {1.0 / 3.0, 200000.0 / 600000.0},
        {10, 10},
        {0.0333333, 20000.0 / 600000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(gridValue(c.input), c.expected);
    }
}

TEST(TimeGrid, NextUpStepsFromBothZeros)
{
    const double smallest = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(nextUp(0.0), smallest);
    EXPECT_EQ(nextUp(-0.0), smallest);
    EXPECT_GT(nextUp(1.0), 1.0);
    EXPECT_LT(nextDown(1.0), 1.0);
}

TEST(TimeGrid, QuinticEaseClampsAndHitsEnds)
{
    EXPECT_EQ(quinticEase(-1), 0);
    EXPECT_EQ(quinticEase(0), 0);
    EXPECT_EQ(quinticEase(std::nan("")), 0);
    EXPECT_EQ(quinticEase(1), 1); // exact: callers compare to 1
    EXPECT_EQ(quinticEase(7), 1);
    EXPECT_DOUBLE_EQ(quinticEase(0.5), 0.5);
    EXPECT_NEAR(quinticEase(0.25), 0.103515625, 1e-15);
}

TEST(TimeGrid, LowerBoundAndLastAtOrBefore)
{
    const std::vector<double> times{1, 2, 2, 3};
    EXPECT_EQ(lowerBound(times, 2), 1u);
    EXPECT_EQ(lowerBound(times, 5), 4u);
    EXPECT_EQ(lowerBound(times, 0), 0u);
    EXPECT_EQ(lowerBound(std::vector<double>{}, 1), 0u);
    EXPECT_EQ(lastIndexAtOrBefore(times, 2), 2);
    EXPECT_EQ(lastIndexAtOrBefore(times, 2.5), 2);
    EXPECT_EQ(lastIndexAtOrBefore(times, 0.5), -1);
    EXPECT_EQ(lastIndexAtOrBefore(times, 3), 3);
}

TEST(TimeGrid, LastFrameStartDiffersFromDivisionForSomeFrames)
{
    // k * (1/30) and k / 30 disagree in the last bit for a share of k: the frame clock
    // multiplies by the written-out constant, and the tests downstream rely on that.
    int differing = 0;
    for (int k = 0; k < 20000; ++k) {
        if (k * kFrameDuration != k / 30.0) {
            ++differing;
        }
    }
    EXPECT_GT(differing, 1000);
    EXPECT_EQ(299 * kFrameDuration, 9.966666666666667);
}

TEST(TimeRanges, MergedTable)
{
    struct Case
    {
        const char *name;
        std::vector<TimeRange> input;
        std::vector<TimeRange> expected;
    };
    const Case cases[] = {
        {"empty list", {}, {}},
        {"drops empty", {{5, 5}}, {}},
        {"touching join", {{2, 3}, {1, 2}}, {{1, 3}}},
        {"nested", {{1, 3}, {2, 2.5}}, {{1, 3}}},
        {"apart", {{2.5, 3}, {1, 2}}, {{1, 2}, {2.5, 3}}},
        {"overlap widens", {{1, 2}, {1.5, 4}, {3, 3.5}}, {{1, 4}}},
        {"empty inside kept apart", {{1, 2}, {3, 3}, {4, 5}}, {{1, 2}, {4, 5}}},
        {"equal lowers", {{1, 1}, {1, 2}}, {{1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(merged(c.input), c.expected);
    }
}

TEST(TimeRanges, HalfOpenContainment)
{
    const TimeRange r{1, 2};
    EXPECT_TRUE(r.contains(1));
    EXPECT_FALSE(r.contains(2));
    EXPECT_TRUE(r.containsClosed(2));
    EXPECT_FALSE((TimeRange{1, 1}).contains(1));
}

} // namespace
} // namespace kestio
