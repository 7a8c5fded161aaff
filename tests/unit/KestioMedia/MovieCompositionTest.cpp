#include <KestioMedia/MovieComposition.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

TEST(MovieComposition, MapsOutputTimesThroughClipsAtTheirSpeeds)
{
    MovieComposition c;
    c.clips = {
        {{1000, 601000}, {0, 600000}},            // normal speed, source starts late
        {{900000, 2100000}, {600000, 1200000}},   // double speed
        {{3000000, 3150000}, {1200000, 1800000}}, // quarter speed
    };
    struct Case
    {
        Ticks output;
        std::optional<Ticks> source;
    };
    const std::vector<Case> cases = {
        {0, 1000},
        {599999, 600999},
        {600000, 900000},
        {600001, 900002},
        {1199999, 2099998},
        {1200000, 3000000},
        {1200003, 3000000}, // a quarter tick rounds down
        {1200004, 3000001},
        {1800000, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.output);
        EXPECT_EQ(c.sourceTime(k.output), k.source);
    }
    EXPECT_EQ(c.duration(), 1800000);
    EXPECT_EQ(c.outputFrameCount(), 90);
}

TEST(MovieComposition, CountsOneFramePerStartedThirtieth)
{
    const std::vector<std::pair<Ticks, std::int64_t>> cases = {{0, 0},
                                                               {1, 1},
                                                               {20000, 1},
                                                               {20001, 2},
                                                               {1800000, 90}};
    for (const auto &[duration, frames] : cases) {
        SCOPED_TRACE(duration);
        MovieComposition c;
        if (duration > 0) {
            c.clips = {{{0, duration}, {0, duration}}};
        }
        EXPECT_EQ(c.outputFrameCount(), frames);
    }
}

} // namespace
} // namespace kestio
