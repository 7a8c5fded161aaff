#include <KestioCapture/NativeInteractionRecorder.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

struct ClockCase
{
    const char *name;
    double now;
    std::uint32_t serverMilliseconds;
    double expected;
};

class InteractionClockTest : public ::testing::TestWithParam<ClockCase>
{};

TEST_P(InteractionClockTest, ServerTimeAsUptime)
{
    const ClockCase &c = GetParam();
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(NativeInteractionRecorder::uptimeForServerTime(c.now, c.serverMilliseconds),
                c.expected,
                1e-6);
}

// 2³² ms is 4294967.296 s of uptime.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    InteractionClockTest,
    ::testing::Values(
        ClockCase{"same clock", 100.5, 100500, 100.5},
        ClockCase{"20 ms ago", 100.5, 100480, 100.48},
        ClockCase{"a millisecond ahead", 100.5, 100501, 100.501},
        ClockCase{"across the wrap", 4294967.5, 4294967000u, 4294967.0},
        ClockCase{"after the second wrap", 2 * 4294967.296 + 1, 800, 2 * 4294967.296 + 0.8},
        ClockCase{"handled later in the same millisecond", 100.5009, 100500, 100.5},
        ClockCase{"handled a little later", 100.5204, 100500, 100.5}),
    kestio::test::ByName());

TEST(InteractionClock, EqualServerTimesGiveEqualUptimes)
{
    const double first = NativeInteractionRecorder::uptimeForServerTime(50.0, 49990);
    for (int step = 0; step < 100; ++step) {
        EXPECT_EQ(NativeInteractionRecorder::uptimeForServerTime(50.0 + step * 0.0001, 49990),
                  first);
    }
}

} // namespace
} // namespace kestio
