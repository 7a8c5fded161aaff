#include <KestioMedia/FramePipeline.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestio {
namespace {

VideoFrame numbered(std::int64_t k)
{
    VideoFrame frame = VideoFrame::allocate(2, 2, PixelLayout::Bgra);
    frame.bytes[0] = static_cast<std::uint8_t>(k);
    return frame;
}

TEST(FramePipeline, DeliversEveryFrameInOrder)
{
    std::vector<int> delivered;
    std::vector<std::int64_t> fetched;
    const bool complete = FramePipeline::run(
        200,
        [&](std::int64_t k) {
            fetched.push_back(k);
            return numbered(k);
        },
        [](std::int64_t, VideoFrame f) {
            f.bytes[1] = static_cast<std::uint8_t>(f.bytes[0] + 1);
            return f;
        },
        [&](std::int64_t k, const VideoFrame &f) {
            EXPECT_EQ(f.bytes[0], static_cast<std::uint8_t>(k));
            delivered.push_back(f.bytes[1]);
        },
        {4, 6},
        {});
    EXPECT_TRUE(complete);
    ASSERT_EQ(delivered.size(), 200U);
    for (int k = 0; k < 200; ++k) {
        EXPECT_EQ(delivered[static_cast<std::size_t>(k)], static_cast<std::uint8_t>(k + 1));
        EXPECT_EQ(fetched[static_cast<std::size_t>(k)], k);
    }
}

TEST(FramePipeline, StopsBetweenFramesWhenCancelled)
{
    std::stop_source stop;
    std::int64_t delivered = 0;
    std::int64_t fetchedMax = 0;
    const bool complete = FramePipeline::run(
        1000,
        [&](std::int64_t k) {
            fetchedMax = k;
            return numbered(k);
        },
        [](std::int64_t, VideoFrame f) { return f; },
        [&](std::int64_t k, const VideoFrame &) {
            delivered = k + 1;
            if (k == 9) {
                stop.request_stop();
            }
        },
        {2, 4},
        stop.get_token());
    EXPECT_FALSE(complete);
    EXPECT_EQ(delivered, 10);
    EXPECT_LT(fetchedMax, 10 + 4 + 1); // back-pressure bounds what was fetched ahead
}

TEST(FramePipeline, PassesOnTheFirstFailure)
{
    EXPECT_THROW(FramePipeline::run(
                     50,
                     [](std::int64_t k) { return numbered(k); },
                     [](std::int64_t k, VideoFrame f) {
                         if (k == 20) {
                             throw std::runtime_error("compose failed");
                         }
                         return f;
                     },
                     [](std::int64_t, const VideoFrame &) {},
                     {3, 6},
                     {}),
                 std::runtime_error);
}

} // namespace
} // namespace kestio
