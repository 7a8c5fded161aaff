#include "ProjectsFixture.h"

#include <KestioLibraries/RecordingFrame.h>

#include <QImage>

#include <cmath>
#include <fstream>
#include <limits>

namespace kestio::test {
namespace {

class ProjectFrameTest : public ProjectsTest
{
protected:
    ~ProjectFrameTest() override { kestio::detail::setRecordingFrameWriteHookForTesting(nullptr); }

    // Frames at 0, 1/60000 s, then k·1001/60000 s for k ≥ 2: the captured movies' grid.
    static std::filesystem::path gridMovie()
    {
        TestMovieOptions o;
        o.seconds = 1;
        o.width = 160;
        o.height = 96;
        o.frameRate = "60000/1001";
        o.videoTrackTimescale = 60000;
        o.setpts = "if(eq(N,1),1,N*1001)";
        return fixtureMovie("grid", o);
    }

    RecordingID gridRecording() { return committedFrom(gridMovie(), 1.001); }

    // The stripe code of a still (bit b is stripe b, from the left).
    static int frameCode(const QImage &image)
    {
        int code = 0;
        for (int bit = 0; bit < 10; ++bit) {
            const int grey =
                qGray(image.pixel((2 * bit + 1) * image.width() / 20, image.height() / 2));
            if (grey > 200) {
                code |= 1 << bit;
            } else if (grey > 50) {
                return -1;
            }
        }
        return code;
    }

    std::vector<std::string> hiddenOutside() const
    {
        std::vector<std::string> names;
        for (const std::string &name : entriesOf(outside())) {
            if (name.starts_with(".kestio-")) {
                names.push_back(name);
            }
        }
        return names;
    }
};

struct TimeCase
{
    const char *name;
    double seconds;
    int frame;
    std::int64_t ticks; // of 1/60000 s
};

class ProjectFrameTimeTest : public ProjectFrameTest, public ::testing::WithParamInterface<TimeCase>
{};

TEST_P(ProjectFrameTimeTest, WritesTheFrameShownAndItsExactStart)
{
    const TimeCase &c = GetParam();
    const RecordingID id = gridRecording();
    const auto out = outside() / "still.png";
    const ProjectFrameInfo info = wait(commands().frame(id, c.seconds, out));
    EXPECT_EQ(info.id, id.folderName());
    EXPECT_EQ(info.requestedSourceTime, c.seconds);
    EXPECT_EQ(info.actualSourceTime, static_cast<double>(c.ticks) / 60000.0);
    EXPECT_LE(info.actualSourceTime, std::max(c.seconds, 0.0));
    EXPECT_EQ(info.path, out.string());

    const auto streams = probe(out, "stream", "codec_name,width,height,pix_fmt");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "png");
    EXPECT_EQ(streams[0].at("width"), "160");
    EXPECT_EQ(streams[0].at("height"), "96");
    EXPECT_EQ(streams[0].at("pix_fmt"), "rgb24");
    QImage still(QString::fromStdString(out.string()));
    EXPECT_EQ(frameCode(still), c.frame);
    EXPECT_EQ(entriesOf(outside()), (std::vector<std::string>{"still.png"}));
}

INSTANTIATE_TEST_SUITE_P(
    Times,
    ProjectFrameTimeTest,
    ::testing::Values(TimeCase{"zero", 0.0, 0, 0},
                      TimeCase{"negativeZero", -0.0, 0, 0},
                      TimeCase{"betweenFrames", 0.02, 1, 1},
                      // 1/60000 s is 16667 ns, after the frame's start: the frame itself.
                      TimeCase{"repeatOfOneTick", 1.0 / 60000, 1, 1},
                      // 3003/60000 s is a whole number of nanoseconds.
                      TimeCase{"onAFrame", 0.05005, 3, 3003},
                      // 1001·4/60000 s is 66733333 ns, before the frame's start: the one before.
                      TimeCase{"repeatOfAFrameOnTheGrid", 4004.0 / 60000, 3, 3003},
                      TimeCase{"late", 0.9, 53, 53053}),
    [](const ::testing::TestParamInfo<TimeCase> &param) { return std::string(param.param.name); });

TEST_F(ProjectFrameTest, RepeatingTheReportedTimeGivesTheSameFrameOrTheOneBefore)
{
    const RecordingID id = gridRecording();
    const ProjectFrameInfo first = wait(commands().frame(id, 0.07, outside() / "a.png"));
    EXPECT_EQ(first.actualSourceTime, 4004.0 / 60000);
    const ProjectFrameInfo again =
        wait(commands().frame(id, first.actualSourceTime, outside() / "b.png"));
    EXPECT_EQ(again.actualSourceTime, 3003.0 / 60000);

    const ProjectFrameInfo tick = wait(commands().frame(id, 0.01, outside() / "c.png"));
    EXPECT_EQ(tick.actualSourceTime, 1.0 / 60000);
    EXPECT_EQ(
        wait(commands().frame(id, tick.actualSourceTime, outside() / "d.png")).actualSourceTime,
        1.0 / 60000);
}

TEST_F(ProjectFrameTest, TimesOutsideTheTakeAreRefusedBeforeAnythingIsWritten)
{
    const RecordingID id = gridRecording();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double t : {1.001, 1.5, -1.0, -1e-300, nan, inf, -inf}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(failureOf(commands().frame(id, t, outside() / "still.png")), kInvalidTime);
        EXPECT_EQ(entriesOf(outside()), std::vector<std::string>{});
    }
    EXPECT_EQ(failureOf(commands().frame(RecordingID(), 0, outside() / "still.png")),
              failure("project_not_found", "没有找到这条录制。"));
}

TEST_F(ProjectFrameTest, FootageWithoutAFrameThereIsUnavailable)
{
    // The take says 2 s; its movie has 1.001 s of picture.
    const RecordingID longer = committedFrom(gridMovie(), 2);
    EXPECT_EQ(failureOf(commands().frame(longer, 1.5, outside() / "a.png")), kFrameUnavailable);
    EXPECT_EQ(failureOf(commands().frame(longer, 1.001, outside() / "a.png")), kFrameUnavailable);
    EXPECT_EQ(failureOf(commands().frame(longer, 1.0009, outside() / "a.png")), "none");

    const auto tone = outside() / "tone.m4a";
    makeTestTone(tone, 1, 440);
    const RecordingID audioOnly = committedFrom(tone, 1);
    std::filesystem::remove(tone);
    EXPECT_EQ(failureOf(commands().frame(audioOnly, 0.5, outside() / "b.png")), kFrameUnavailable);
    EXPECT_EQ(entriesOf(outside()), (std::vector<std::string>{"a.png"}));
}

TEST_F(ProjectFrameTest, TheOutputIsCheckedBeforeTheFootageIsRead)
{
    const RecordingID id = gridRecording();
    writeFile(folder(id) / "source.mp4", "no movie at all");
    EXPECT_EQ(failureOf(commands().frame(id, 0.5, root() / "still.png")), kInsideLibrary);
    writeFile(outside() / "taken.png", "keep me");
    EXPECT_EQ(failureOf(commands().frame(id, 0.5, outside() / "taken.png")), kOutputExists);
    EXPECT_EQ(readFile(outside() / "taken.png"), "keep me");
    EXPECT_EQ(failureOf(commands().frame(id, 0.5, outside() / "new.png")), kFrameUnavailable);
    EXPECT_EQ(entriesOf(outside()), (std::vector<std::string>{"taken.png"}));
    EXPECT_FALSE(std::filesystem::exists(root() / "still.png"));
}

TEST_F(ProjectFrameTest, StillsAreUprightAtTheMovieSize)
{
    TestMovieOptions o;
    o.seconds = 0.5;
    o.width = 160;
    o.height = 96;
    o.rotation = 90;
    o.halfWhite = true;
    const RecordingID id = committedFrom(fixtureMovie("turned", o), 0.5);
    const ProjectFrameInfo info = wait(commands().frame(id, 0.2, outside() / "turned.png"));
    const auto streams = probe(info.path, "stream", "width,height");
    EXPECT_EQ(streams.at(0).at("width"), "96");
    EXPECT_EQ(streams.at(0).at("height"), "160");
    // As ffmpeg shows the tag: the white left half of the coded picture at the bottom.
    const QImage still(QString::fromStdString(info.path));
    EXPECT_LT(qGray(still.pixel(48, 40)), 50);
    EXPECT_GT(qGray(still.pixel(48, 120)), 200);
}

TEST_F(ProjectFrameTest, AFolderReachedThroughALinkIsReportedResolved)
{
    const RecordingID id = gridRecording();
    std::filesystem::create_directory_symlink(outside(), m_base / "link");
    const ProjectFrameInfo info = wait(commands().frame(id, 0.5, m_base / "link" / "still.png"));
    EXPECT_EQ(info.path, (std::filesystem::canonical(outside()) / "still.png").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(outside() / "still.png"));
}

TEST_F(ProjectFrameTest, AFolderSwappedForALinkMeanwhileReceivesNothing)
{
    const RecordingID id = gridRecording();
    const auto target = m_base / "elsewhere";
    std::filesystem::create_directories(target);
    const auto moved = m_base / "moved";
    kestio::detail::setRecordingFrameWriteHookForTesting([&] {
        std::filesystem::rename(outside(), moved);
        std::filesystem::create_directory_symlink(target, outside());
    });
    EXPECT_EQ(failureOf(commands().frame(id, 0.5, outside() / "still.png")),
              failure("invalid_output", "输出目录的位置已变化。"));
    kestio::detail::setRecordingFrameWriteHookForTesting(nullptr);
    EXPECT_EQ(entriesOf(target), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(moved), std::vector<std::string>{});
}

TEST_F(ProjectFrameTest, AFullDiskIsAPngFailureAndLeavesNoTemporaryFile)
{
    const RecordingID id = gridRecording();
    const auto small = m_base / "small";
    SmallTmpfs tmpfs(small, "4k");
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    // Fill every block; a new name still fits, its bytes do not.
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 4 && filler; ++i) {
            filler << block;
        }
    }
    EXPECT_EQ(failureOf(commands().frame(id, 0.5, small / "still.png")),
              failure("output_failed", "无法写入 PNG 文件。"));
    EXPECT_EQ(entriesOf(small), std::vector<std::string>{"filler"});
}

TEST_F(ProjectFrameTest, TwoStillsToOneNameGiveOneFile)
{
    const RecordingID id = gridRecording();
    auto first = commands().frame(id, 0.1, outside() / "same.png");
    auto second = commands().frame(id, 0.2, outside() / "same.png");
    const std::string a = failureOf(std::move(first));
    const std::string b = failureOf(std::move(second));
    EXPECT_TRUE((a == "none" && b == kOutputExists) || (a == kOutputExists && b == "none"))
        << a << " / " << b;
    EXPECT_EQ(entriesOf(outside()), (std::vector<std::string>{"same.png"}));
}

TEST_F(ProjectFrameTest, ReadAndWriteDirectly)
{
    const RecordingFrame frame = RecordingFrame::readNow(gridMovie(), 0.5);
    EXPECT_EQ(frame.image.size(), QSize(160, 96));
    EXPECT_EQ(frame.image.format(), QImage::Format_RGB888);
    EXPECT_EQ(frame.sourceTime, 29029.0 / 60000);
    EXPECT_EQ(frameCode(frame.image), 29);
    try {
        RecordingFrame::readNow(gridMovie(), 1.001);
        ADD_FAILURE() << "read past the end";
    } catch (const ProjectCommandError &e) {
        EXPECT_EQ(e.code() + "|" + e.message(), kFrameUnavailable);
    }
}

} // namespace
} // namespace kestio::test
