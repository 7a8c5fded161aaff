#include <KestioCapture/RecordedCaretLocator.h>
#include <KestioTestSupport/CaseNames.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

// A white 320×240 movie at 60 frames per second with dark marks drawn by lavfi drawbox
// boxes, each given as "x:y:w:h:enable-expression".
std::filesystem::path makeMarkedMovie(const std::filesystem::path &folder,
                                      const std::string &name,
                                      const std::vector<std::string> &boxes,
                                      const std::string &pixelFormat = "yuv444p")
{
    std::string graph = "color=white:s=320x240:r=60:d=2";
    for (const std::string &box : boxes) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t colon = box.find(':', start);
            parts.push_back(box.substr(start, colon - start));
            start = colon + 1;
        }
        graph += ",drawbox=x=" + parts[0] + ":y=" + parts[1] + ":w=" + parts[2] + ":h=" + parts[3]
                 + ":color=black:t=fill:enable='" + box.substr(start) + "'";
    }
    const std::filesystem::path path = folder / (name + ".mp4");
    const std::vector<std::string> arguments = {"ffmpeg",
                                                "-v",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                graph,
                                                "-c:v",
                                                "libx264",
                                                "-qp",
                                                pixelFormat == "yuv444p" ? "0" : "18",
                                                "-pix_fmt",
                                                pixelFormat,
                                                path.string()};
    const test::ProgramResult result = test::runProgram(arguments);
    if (result.exitCode != 0) {
        throw std::runtime_error("ffmpeg failed for " + graph + ": " + result.errorTail);
    }
    return path;
}

const Rect kField{0.2, 0.1, 0.4, 0.3}; // 64..192 × 24..96 pixels
// A 2×18 mark at (100, 50), on from 0.15 s to 0.3 s and again from 0.45 s to 0.6 s.
const std::string kBlink = "100:50:2:18:gte(mod(t,0.3),0.15)";

struct LocatorCase
{
    const char *name;
    std::vector<std::string> boxes;
    Rect field;
    double from;
    double until;
    std::optional<Point> expected;
    int framesRead;
    std::string pixelFormat = "yuv444p";
};

class RecordedCaretLocatorTest : public ::testing::TestWithParam<LocatorCase>
{};

TEST_P(RecordedCaretLocatorTest, Search)
{
    const LocatorCase &c = GetParam();
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    const auto movie = makeMarkedMovie(folder.path(), "m", c.boxes, c.pixelFormat);
    RecordedCaretLocator locator(movie);
    const std::optional<Point> caret = locator.caret(c.field, c.from, c.until);
    ASSERT_EQ(caret.has_value(), c.expected.has_value());
    if (caret) {
        EXPECT_DOUBLE_EQ(caret->x, c.expected->x);
        EXPECT_DOUBLE_EQ(caret->y, c.expected->y);
    }
    EXPECT_EQ(locator.framesRead(), c.framesRead);
}

const Point kCentre{101.0 / 320, 59.0 / 240};

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RecordedCaretLocatorTest,
    ::testing::Values(
        LocatorCase{"a blinking mark is found at its centre",
                    {kBlink},
                    kField,
                    0.05,
                    5,
                    kCentre,
                    11},
        LocatorCase{"found in a lossy 4:2:0 movie too",
                    {kBlink},
                    kField,
                    0.05,
                    5,
                    kCentre,
                    11,
                    "yuv420p"},
        LocatorCase{"a field partly outside the frame is clipped",
                    {"300:50:2:18:gte(mod(t,0.3),0.15)"},
                    {0.8, 0.1, 0.5, 0.3},
                    0.05,
                    5,
                    Point{301.0 / 320, 59.0 / 240},
                    11},
        LocatorCase{"a mark that stays on",
                    {"100:50:2:18:gte(t,0.15)"},
                    kField,
                    0.05,
                    5,
                    std::nullopt,
                    11},
        LocatorCase{"a mark 5 px lower in a later pair",
                    {"100:50:2:18:between(t,0.15,0.3)", "100:55:2:18:between(t,0.45,0.6)"},
                    kField,
                    0.05,
                    5,
                    std::nullopt,
                    4},
        LocatorCase{"until 0.2 s after from reads two frames",
                    {kBlink},
                    kField,
                    0.05,
                    0.25,
                    std::nullopt,
                    2},
        LocatorCase{"typing: a box too wide is no blink",
                    {"100:50:12:18:gte(mod(t,0.3),0.15)"},
                    kField,
                    0.05,
                    5,
                    std::nullopt,
                    11},
        LocatorCase{"the mark outside the field",
                    {kBlink},
                    {0.5, 0.5, 0.3, 0.3},
                    0.05,
                    5,
                    std::nullopt,
                    11},
        LocatorCase{"a field wholly outside reads nothing",
                    {kBlink},
                    {1.2, 0.1, 0.3, 0.3},
                    0.05,
                    5,
                    std::nullopt,
                    0},
        LocatorCase{"a field too narrow reads nothing",
                    {kBlink},
                    {0.2, 0.1, 0.005, 0.3},
                    0.05,
                    5,
                    std::nullopt,
                    0},
        LocatorCase{"a negative start reads nothing", {kBlink}, kField, -0.1, 5, std::nullopt, 0},
        LocatorCase{"until before from reads nothing",
                    {kBlink},
                    kField,
                    0.5,
                    0.5,
                    std::nullopt,
                    0}),
    kestio::test::ByName());

TEST(RecordedCaretLocator, UnreadableMovieGivesNone)
{
    test::TempDir folder;
    RecordedCaretLocator locator(folder.path() / "missing.mp4");
    EXPECT_EQ(locator.caret(kField, 0.05, 5), std::nullopt);
    EXPECT_EQ(locator.caret(kField, 0.05, 5), std::nullopt);
}

TEST(RecordedCaretLocator, CancelledSearchGivesNone)
{
    test::TempDir folder;
    const auto movie = makeMarkedMovie(folder.path(), "m", {kBlink});
    RecordedCaretLocator locator(movie);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(locator.caret(kField, 0.05, 5, stop.get_token()), std::nullopt);
    EXPECT_EQ(locator.framesRead(), 0);
}

} // namespace
} // namespace kestio

namespace kestio {
namespace {

// An MJPEG movie at 20 frames per second whose frame at 0.35 s has its JPEG headers wiped:
// the decoder refuses it and the search goes on with the frames around it.
TEST(RecordedCaretLocator, UndecodableFrameInTheMiddleIsSkipped)
{
    test::TempDir folder;
    const auto movie = folder / "m.avi";
    const test::ProgramResult made = test::mustRun(
        {"ffmpeg",
         "-v",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         "color=white:s=320x240:r=20:d=2,drawbox=x=100:y=50:w=2:h=18:color=black:t=fill:"
         "enable='gte(mod(t,0.3),0.15)'",
         "-c:v",
         "mjpeg",
         "-q:v",
         "2",
         movie.string()});
    ASSERT_EQ(made.exitCode, 0);
    std::string bytes = test::readFile(movie);
    std::vector<std::size_t> starts;
    for (std::size_t at = bytes.find("\xff\xd8\xff"); at != std::string::npos;
         at = bytes.find("\xff\xd8\xff", at + 3)) {
        starts.push_back(at);
    }
    ASSERT_GE(starts.size(), 8u);
    std::fill_n(bytes.begin() + std::ptrdiff_t(starts[7]), 300, '\0');
    test::writeFile(movie, bytes);

    RecordedCaretLocator locator(movie);
    const std::optional<Point> caret = locator.caret(kField, 0.05, 5);
    ASSERT_TRUE(caret);
    EXPECT_DOUBLE_EQ(caret->x, kCentre.x);
    EXPECT_DOUBLE_EQ(caret->y, kCentre.y);
    EXPECT_EQ(locator.framesRead(), 11);
}

} // namespace
} // namespace kestio
