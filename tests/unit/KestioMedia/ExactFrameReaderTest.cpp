#include "MovieFixtures.h"

#include <KestioMedia/ExactFrameReader.h>
#include <KestioMedia/MediaError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestio::test {
namespace {

// Frames at 0, 1/60000 s, then k·1001/60000 s: the captured movies' grid, where frame
// starts are in general not whole nanoseconds.
const std::filesystem::path &gridMovie()
{
    TestMovieOptions o;
    o.seconds = 1;
    o.frameRate = "60000/1001";
    o.videoTrackTimescale = 60000;
    o.setpts = "if(eq(N,1),1,N*1001)";
    return MovieFixtures::movie("grid", o);
}

std::int64_t gridTicks(int frame)
{
    return frame == 1 ? 1 : frame * 1001;
}

// The frame number coded in the stripes of a grey picture (bit b is stripe b, from the left).
int frameCode(const ExactFrame &frame)
{
    int code = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = (2 * bit + 1) * frame.width / 20;
        const std::uint8_t value =
            frame.bytes[static_cast<std::size_t>(frame.height / 2) * frame.stride + x];
        if (value > 200) {
            code |= 1 << bit;
        } else if (value > 50) {
            return -1;
        }
    }
    return code;
}

TEST(ExactFrameReaderTest, SecondsBecomeWholeNanosecondsWithHalvesAwayFromZero)
{
    struct Case
    {
        double seconds;
        std::int64_t nanoseconds;
    };
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.0, 1'000'000'000},
        {1.0 / 60000, 16667},       // 16666.67 rounds up
        {1001.0 / 60000, 16683333}, // 16683333.33 rounds down
        {2.5e-9, 3},                // the double lies just above 2.5 ns
        {1.4e-9, 1},
        {1.0 / 1024, 976563}, // exactly 976562.5 ns: away from zero
        {-1.0 / 1024, -976563},
        {-1.0 / 60000, -16667},
        {123456.789, 123456789000000}, // the double is 123456.789000000004…
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ExactFrameReader::nanosecondsFromSeconds(c.seconds), c.nanoseconds);
    }
    EXPECT_EQ(ExactFrameReader::nanosecondsFromSeconds(std::ldexp(1.0, -30)), 1); // 0.93 ns
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             2e9}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ExactFrameReader::nanosecondsFromSeconds(bad), MediaError);
    }
}

struct GridCase
{
    const char *name;
    double seconds;
    int frame;
};

class ExactFrameGridTest : public ::testing::TestWithParam<GridCase>
{};

TEST_P(ExactFrameGridTest, TakesTheLastFrameStartingAtOrBeforeTheTarget)
{
    const GridCase &c = GetParam();
    ExactFrameReader reader(gridMovie());
    const ExactFrame frame =
        reader.frameAt(ExactFrameReader::nanosecondsFromSeconds(c.seconds), ExactFrameMode::Grey);
    EXPECT_EQ(frameCode(frame), c.frame);
    EXPECT_EQ(frame.offsetNumerator, gridTicks(c.frame));
    EXPECT_EQ(frame.offsetDenominator, 60000);
    EXPECT_EQ(frame.offsetSeconds, static_cast<double>(gridTicks(c.frame)) / 60000.0);
    EXPECT_LE(frame.offsetSeconds, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Grid,
    ExactFrameGridTest,
    ::testing::Values(GridCase{"zero", 0.0, 0},
                      GridCase{"negativeZero", -0.0, 0},
                      GridCase{"justBeforeFrameOne", 1.0 / 60000 - 1e-9, 0},
                      // 1/60000 s in whole ns is 16667, after the frame's start: that frame.
                      GridCase{"repeatOfFrameOne", 1.0 / 60000, 1},
                      GridCase{"betweenFrames", 0.02, 1},
                      // 2002/60000 s rounds up to whole ns: the frame itself.
                      GridCase{"repeatOfFrameTwo", 2002.0 / 60000, 2},
                      // 3003/60000 s is exactly 50050000 ns.
                      GridCase{"onFrameThree", 0.05005, 3},
                      // 4004/60000 s rounds down to whole ns: the frame before.
                      GridCase{"repeatOfFrameFour", 4004.0 / 60000, 3},
                      GridCase{"middle", 0.5, 29},
                      GridCase{"lastFrame", 0.99, 59}),
    [](const ::testing::TestParamInfo<GridCase> &param) { return std::string(param.param.name); });

TEST(ExactFrameReaderTest, RefusesTimesAtOrPastTheTrackEnd)
{
    ExactFrameReader reader(gridMovie());
    // The track lasts 60·1001/60000 s = 1.001 s.
    EXPECT_NO_THROW(reader.frameAt(1'000'999'999, ExactFrameMode::Grey));
    EXPECT_THROW(reader.frameAt(1'001'000'000, ExactFrameMode::Grey), MediaError);
    EXPECT_THROW(reader.frameAt(5'000'000'000, ExactFrameMode::Grey), MediaError);
    EXPECT_THROW(reader.frameAt(-1, ExactFrameMode::Grey), MediaError);
}

TEST(ExactFrameReaderTest, CountsFromTheTrackStartOfAShiftedMovie)
{
    TestMovieOptions o;
    o.seconds = 1;
    o.startSeconds = 0.5;
    const auto &path = MovieFixtures::movie("shifted", o);
    ASSERT_NE(probe(path, "stream", "start_time").at(0).at("start_time"), "0.000000");
    ExactFrameReader reader(path);
    struct Case
    {
        double seconds;
        int frame;
    };
    for (const Case c : {Case{0, 0}, Case{0.1, 3}, Case{0.95, 28}}) {
        SCOPED_TRACE(c.seconds);
        const ExactFrame frame = reader.frameAt(ExactFrameReader::nanosecondsFromSeconds(c.seconds),
                                                ExactFrameMode::Grey);
        EXPECT_EQ(frameCode(frame), c.frame);
        EXPECT_NEAR(frame.offsetSeconds, c.frame / 30.0, 1e-9);
    }
    EXPECT_THROW(reader.frameAt(1'000'000'000, ExactFrameMode::Grey), MediaError);
}

TEST(ExactFrameReaderTest, GivesUprightPicturesAtTheMovieSize)
{
    struct Case
    {
        int rotation;
        int width;
        int height;
    };
    for (const Case c :
         {Case{0, 160, 96}, Case{90, 96, 160}, Case{180, 160, 96}, Case{270, 96, 160}}) {
        SCOPED_TRACE(c.rotation);
        TestMovieOptions o;
        o.seconds = 0.5;
        o.width = 160;
        o.height = 96;
        o.rotation = c.rotation;
        o.halfWhite = true;
        ExactFrameReader reader(MovieFixtures::movie("rotated" + std::to_string(c.rotation), o));
        const ExactFrame rgb = reader.frameAt(0, ExactFrameMode::Rgb);
        EXPECT_EQ(rgb.width, c.width);
        EXPECT_EQ(rgb.height, c.height);
        EXPECT_EQ(rgb.stride, c.width * 3);
        ASSERT_EQ(rgb.bytes.size(), static_cast<std::size_t>(c.width * c.height * 3));
        // The white left half of the coded picture, turned with it.
        const auto at = [&](int x, int y) {
            return rgb.bytes[static_cast<std::size_t>(y) * rgb.stride + x * 3 + 1];
        };
        const int w = c.width;
        const int h = c.height;
        if (c.rotation == 0) {
            EXPECT_GT(at(w / 4, h / 2), 200);
            EXPECT_LT(at(3 * w / 4, h / 2), 50);
        } else if (c.rotation == 180) {
            EXPECT_LT(at(w / 4, h / 2), 50);
            EXPECT_GT(at(3 * w / 4, h / 2), 200);
        } else if (c.rotation == 90) {
            // As ffmpeg's own autorotation shows the tag: the left half ends at the bottom.
            EXPECT_LT(at(w / 2, h / 4), 50);
            EXPECT_GT(at(w / 2, 3 * h / 4), 200);
        } else {
            EXPECT_GT(at(w / 2, h / 4), 200);
            EXPECT_LT(at(w / 2, 3 * h / 4), 50);
        }
    }
}

TEST(ExactFrameReaderTest, RefusesFilesWithoutVideo)
{
    TempDir dir;
    makeTestTone(dir / "tone.m4a", 1, 440);
    EXPECT_THROW(ExactFrameReader(dir / "tone.m4a"), MediaError);
    writeFile(dir / "text.mp4", "not a movie");
    EXPECT_THROW(ExactFrameReader(dir / "text.mp4"), MediaError);
}

} // namespace
} // namespace kestio::test
