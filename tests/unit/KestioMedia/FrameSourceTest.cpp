#include "MovieFixtures.h"

#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MediaError.h>

#include <gtest/gtest.h>

#include <thread>

namespace kestio {
namespace {

using test::MovieFixtures;
using test::readFrameCode;

int codeOf(const VideoFrame &frame)
{
    return readFrameCode(frame.bytes.data(), frame.width, frame.height, frame.stride);
}

TEST(FrameSource, PlaysInOrderWithOneSeek)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
    for (int k = 0; k < 120; ++k) {
        SCOPED_TRACE(k);
        const VideoFrame &frame = frames.frameAt(outputFrameTime(k));
        EXPECT_EQ(codeOf(frame), k);
        EXPECT_EQ(frames.framePts(), outputFrameTime(k));
    }
    EXPECT_EQ(frames.seekCount(), 1);
}

TEST(FrameSource, PicksTheLastFrameAtOrBeforeATimeAcrossJumps)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Rgba);
    struct Pick
    {
        Ticks time;
        int frame;
    };
    const std::vector<Pick> picks = {
        {outputFrameTime(10), 10},
        {outputFrameTime(11) - 1, 10}, // one tick short of a frame is still the one before
        {outputFrameTime(11), 11},
        {outputFrameTime(100), 100}, // far ahead: a seek
        {outputFrameTime(3) + 7, 3}, // back: a seek
        {-5000, 0},                  // before the first frame
        {outputFrameTime(500), 119}, // past the end: the last frame
        {outputFrameTime(60), 60},
        {outputFrameTime(0), 0}, // back to where the first seek went
    };
    for (const auto &p : picks) {
        SCOPED_TRACE(p.time);
        EXPECT_EQ(codeOf(frames.frameAt(p.time)), p.frame);
    }
}

TEST(FrameSource, GoesBackToTheStartAfterPlayingOn)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
    for (int k = 0; k < 30; k += 3) {
        frames.frameAt(outputFrameTime(k));
    }
    EXPECT_EQ(codeOf(frames.frameAt(outputFrameTime(0))), 0);
    EXPECT_EQ(codeOf(frames.frameAt(outputFrameTime(1))), 1);
}

TEST(FrameSource, SeeksOnceForTimesBeforeTheFirstFrame)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
    for (Ticks t : {-3000, -2000, -1000}) {
        EXPECT_EQ(codeOf(frames.frameAt(t)), 0);
    }
    EXPECT_EQ(frames.seekCount(), 1);
}

TEST(FrameSource, StepsBackAmongKeptFramesWithoutASeek)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
    frames.keepRecentFrames(std::size_t{256} << 20);
    frames.frameAt(outputFrameTime(40));
    const int seeks = frames.seekCount();
    // Back and forth among the frames decoded on the way from the key frame (30) to 40, then
    // on past them: decoding goes on where it stopped.
    for (int k : {39, 38, 40, 31, 30, 39, 41, 44, 43, 45}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(codeOf(frames.frameAt(outputFrameTime(k) + 5)), k);
        EXPECT_EQ(frames.framePts(), outputFrameTime(k));
    }
    EXPECT_EQ(frames.seekCount(), seeks);
    // Before the key frame the kept frames do not reach: a seek.
    EXPECT_EQ(codeOf(frames.frameAt(outputFrameTime(29))), 29);
    EXPECT_EQ(frames.seekCount(), seeks + 1);
}

TEST(FrameSource, SeeksBackBeyondWhatItKeeps)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
    frames.keepRecentFrames(1); // room for the current frame alone
    frames.frameAt(outputFrameTime(40));
    const int seeks = frames.seekCount();
    EXPECT_EQ(codeOf(frames.frameAt(outputFrameTime(39))), 39);
    EXPECT_EQ(frames.seekCount(), seeks + 1);
}

TEST(FrameSource, HandsOverTheKeptFrameItShows)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    MovieComposition composition;
    composition.source = source;
    composition.video = source.videoTracks[0];
    composition.clips = {{{0, outputFrameTime(60)}, {0, outputFrameTime(60)}}};
    FrameSource frames(composition, PixelLayout::Bgra);
    frames.keepRecentFrames(std::size_t{256} << 20);
    frames.decodedOutputFrame(outputFrameTime(20));
    const auto back = frames.decodedOutputFrame(outputFrameTime(17));
    ASSERT_TRUE(back);
    EXPECT_EQ(codeOf(back->convert()), 17);
    // Later decoding leaves a handed-over frame as it was.
    frames.frameAt(outputFrameTime(30));
    EXPECT_EQ(codeOf(back->convert()), 17);
}

TEST(FrameSource, HonoursANonZeroStart)
{
    test::TestMovieOptions o;
    o.seconds = 1;
    o.startSeconds = 0.5;
    const MovieSource source = MovieSource::open(MovieFixtures::movie("late", o));
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
    const Ticks start = source.videoTracks[0].range.start;
    for (int k : {0, 1, 15, 29}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(codeOf(frames.frameAt(start + outputFrameTime(k))), k);
    }
}

TEST(FrameSource, TurnsRotatedFramesUpright)
{
    test::TestMovieOptions o;
    o.seconds = 0.5;
    o.halfWhite = true;
    o.rotation = 90;
    const auto &path = MovieFixtures::movie("rotated-half", o);
    const MovieSource source = MovieSource::open(path);
    FrameSource frames(source, source.videoTracks[0], PixelLayout::Rgba);
    const VideoFrame &frame = frames.frameAt(0);
    ASSERT_EQ(frame.width, 120);
    ASSERT_EQ(frame.height, 160);
    // ffmpeg's own autorotation is the reference for the display orientation.
    const auto reference = test::mustRun({"ffmpeg",
                                          "-v",
                                          "error",
                                          "-i",
                                          path.string(),
                                          "-frames:v",
                                          "1",
                                          "-f",
                                          "rawvideo",
                                          "-pix_fmt",
                                          "rgba",
                                          "-"});
    ASSERT_EQ(reference.output.size(), std::size_t{120} * 160 * 4);
    int differing = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int ours = frame.row(y)[4 * x];
            const int theirs = static_cast<unsigned char>(
                reference.output[(static_cast<std::size_t>(y) * frame.width + x) * 4]);
            differing += std::abs(ours - theirs) > 60 ? 1 : 0;
        }
    }
    EXPECT_LT(differing, 120 * 4); // at most the blurred seam
}

TEST(FrameSource, FollowsACompositionThroughItsClips)
{
    const MovieSource source = MovieSource::open(MovieFixtures::plain());
    MovieComposition composition;
    composition.source = source;
    composition.video = source.videoTracks[0];
    // Frames 0–29, then frames 60–89 at double speed, then 100–104 at quarter speed.
    composition.clips = {
        {{0, outputFrameTime(30)}, {0, outputFrameTime(30)}},
        {{outputFrameTime(60), outputFrameTime(90)}, {outputFrameTime(30), outputFrameTime(45)}},
        {{outputFrameTime(100), outputFrameTime(105)}, {outputFrameTime(45), outputFrameTime(65)}},
    };
    FrameSource frames(composition, PixelLayout::Bgra);
    std::vector<int> shown;
    for (std::int64_t k = 0; k < composition.outputFrameCount(); ++k) {
        shown.push_back(codeOf(*frames.outputFrame(outputFrameTime(k))));
    }
    std::vector<int> expected;
    for (int k = 0; k < 30; ++k) {
        expected.push_back(k);
    }
    for (int k = 0; k < 15; ++k) {
        expected.push_back(60 + 2 * k);
    }
    for (int k = 0; k < 20; ++k) {
        expected.push_back(100 + k / 4);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(frames.outputFrame(composition.duration()), nullptr);

    // Unconverted frames, kept and converted later on other threads, are the same pictures.
    FrameSource decoded(composition, PixelLayout::Bgra);
    std::vector<DecodedFrame> kept;
    for (std::int64_t k = 0; k < composition.outputFrameCount(); ++k) {
        kept.push_back(decoded.decodedOutputFrame(outputFrameTime(k)).value());
    }
    EXPECT_FALSE(decoded.decodedOutputFrame(composition.duration()).has_value());
    std::vector<int> converted(kept.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = static_cast<std::size_t>(t); k < kept.size(); k += 3) {
                converted[k] = codeOf(kept[k].convert());
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(converted, expected);
    const VideoFrame direct = *frames.outputFrame(outputFrameTime(3));
    const VideoFrame late = kept[3].convert();
    EXPECT_EQ(late.bytes, direct.bytes);
}

} // namespace
} // namespace kestio
