#include "ProjectsFixture.h"

#include <KestioTestSupport/TmpfsMount.h>

#include <QThread>

#include <cstdlib>

namespace kestio::test {
namespace {

class ProjectExportTest : public ProjectsTest
{
protected:
    RecordingID recordingWithSound()
    {
        TestMovieOptions o;
        o.seconds = 2;
        o.toneHz = 440;
        return committedFrom(fixtureMovie("sound", o), 2);
    }

    static std::string formatOf(const std::filesystem::path &file)
    {
        return probe(file, "format", "format_name").at(0).at("format_name");
    }
    static double durationOf(const std::filesystem::path &file)
    {
        return std::stod(probe(file, "format", "duration").at(0).at("duration"));
    }
    std::vector<std::string> outsideEntries() const { return entriesOf(outside()); }
};

TEST_F(ProjectExportTest, WritesTheEditedMovieAndReportsIt)
{
    const RecordingID id = recordingWithSound();
    const std::string revision = revisionOf(id);
    const ProjectExportInfo info = wait(
        commands().exportProject(id, revision, outside() / "demo.mp4", GIFPreviewDuration::Ten));
    EXPECT_EQ(info,
              (ProjectExportInfo{id.folderName(), revision, (outside() / "demo.mp4").string()}));
    EXPECT_NE(formatOf(outside() / "demo.mp4").find("mp4"), std::string::npos);
    const auto streams = probe(outside() / "demo.mp4", "stream", "codec_name,width,height");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_NEAR(durationOf(outside() / "demo.mp4"), 2, 0.15);
    EXPECT_EQ(outsideEntries(), (std::vector<std::string>{"demo.mp4"}));
}

TEST_F(ProjectExportTest, AnUpperCaseGifNameWritesAGif)
{
    const RecordingID id = recordingWithSound();
    const ProjectExportInfo info = wait(commands().exportProject(id,
                                                                 revisionOf(id),
                                                                 outside() / "demo.GIF",
                                                                 GIFPreviewDuration::Five));
    EXPECT_EQ(formatOf(info.path), "gif");
    EXPECT_EQ(outsideEntries(), (std::vector<std::string>{"demo.GIF"}));
}

TEST_F(ProjectExportTest, RefusalsWriteNothing)
{
    const RecordingID id = recordingWithSound();
    const std::string revision = revisionOf(id);
    writeFile(outside() / "taken.mp4", "keep me");
    std::filesystem::create_directories(root() / "inside");
    struct Case
    {
        const char *name;
        std::string revision;
        std::filesystem::path out;
        std::string failure;
    };
    const Case cases[] = {
        {"stale revision", std::string(64, 'f'), outside() / "new.mp4", kConflict},
        {"existing output", revision, outside() / "taken.mp4", kOutputExists},
        {"library root", revision, root() / "demo.mp4", kInsideLibrary},
        {"inside the library", revision, root() / "inside" / "demo.mp4", kInsideLibrary},
        {"relative output",
         revision,
         "demo.mp4",
         failure("invalid_output", "请指定输出文件的路径。")},
        {"unknown recording",
         revision,
         outside() / "new.mp4",
         failure("project_not_found", "没有找到这条录制。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingID which = c.name == std::string("unknown recording") ? RecordingID() : id;
        EXPECT_EQ(
            failureOf(commands().exportProject(which, c.revision, c.out, GIFPreviewDuration::Five)),
            c.failure);
        EXPECT_EQ(outsideEntries(), (std::vector<std::string>{"taken.mp4"}));
        EXPECT_EQ(entriesOf(root() / "inside"), std::vector<std::string>{});
    }
    EXPECT_EQ(readFile(outside() / "taken.mp4"), "keep me");
}

TEST_F(ProjectExportTest, RunsWhileTheStudioHasTheRecordingOpen)
{
    const RecordingID id = recordingWithSound();
    const std::string revision = revisionOf(id);
    busy = [](const RecordingID &, int) {
        return true;
    };
    probeCalls = 0;
    EXPECT_EQ(failureOf(commands().exportProject(id,
                                                 revision,
                                                 outside() / "open.mp4",
                                                 GIFPreviewDuration::Five)),
              "none");
    EXPECT_EQ(probeCalls, 0);
    EXPECT_TRUE(std::filesystem::exists(outside() / "open.mp4"));
}

TEST_F(ProjectExportTest, AnEditSavedDuringTheRenderDoesNotChangeIt)
{
    TestMovieOptions o;
    o.seconds = 6;
    o.toneHz = 440;
    const RecordingID id = committedFrom(fixtureMovie("long", o), 6);
    const std::string revision = revisionOf(id);
    auto exporting =
        commands().exportProject(id, revision, outside() / "before.mp4", GIFPreviewDuration::Five);
    // The renderer's temporary file shows that the render has begun.
    ASSERT_TRUE(renderBegins(outside()));
    EXPECT_EQ(failureOf(commands().edit(id, revision, kCutFirstSecond)), "none");
    const ProjectExportInfo info = wait(std::move(exporting));
    EXPECT_EQ(info.revision, revision);
    EXPECT_NEAR(durationOf(outside() / "before.mp4"), 6, 0.15);
    EXPECT_NE(revisionOf(id), revision);
}

TEST_F(ProjectExportTest, AFileMadeAtTheNameDuringTheRenderIsKept)
{
    TestMovieOptions o;
    o.seconds = 6;
    o.toneHz = 440;
    const RecordingID id = committedFrom(fixtureMovie("long", o), 6);
    auto exporting = commands().exportProject(id,
                                              revisionOf(id),
                                              outside() / "late.mp4",
                                              GIFPreviewDuration::Five);
    ASSERT_TRUE(renderBegins(outside()));
    writeFile(outside() / "late.mp4", "someone else's");
    EXPECT_EQ(failureOf(std::move(exporting)), kOutputExists);
    EXPECT_EQ(readFile(outside() / "late.mp4"), "someone else's");
    EXPECT_EQ(outsideEntries(), (std::vector<std::string>{"late.mp4"}));
}

TEST_F(ProjectExportTest, DamagedFootageIsAnExportFailure)
{
    const RecordingID id = recordingWithSound();
    const std::string revision = revisionOf(id);
    // Keep the header boxes readable; cut the picture data short.
    const auto movie = folder(id) / "source.mp4";
    std::filesystem::resize_file(movie, std::filesystem::file_size(movie) / 3);
    const std::string result = failureOf(
        commands().exportProject(id, revision, outside() / "broken.mp4", GIFPreviewDuration::Five));
    EXPECT_EQ(result.substr(0, result.find('|')), "export_failed") << result;
    EXPECT_GT(result.size(), std::string("export_failed|").size());
    EXPECT_EQ(outsideEntries(), std::vector<std::string>{});
}

} // namespace
// A full disk under the output: the export fails under its own code, its text followed by
// the system's cause, for the GIF as for the MP4, and publishes nothing.
TEST_F(ProjectExportTest, AFullDiskIsAnExportFailureWithItsCause)
{
    const RecordingID id = recordingWithSound();
    const std::string revision = revisionOf(id);
    const std::filesystem::path small = m_base / "small";
    test::TmpfsMount disk(small, "size=16k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    // What is left is smaller than any output.
    writeFile(small / "filler", std::string(15 * 1024, 'x'));
    for (const char *name : {"full.gif", "full.mp4"}) {
        SCOPED_TRACE(name);
        const std::string result = failureOf(
            commands().exportProject(id, revision, small / name, GIFPreviewDuration::Five));
        EXPECT_EQ(result.substr(0, result.find('|')), "export_failed") << result;
        EXPECT_NE(result.find("No space left on device"), std::string::npos) << result;
        EXPECT_EQ(entriesOf(small), std::vector<std::string>{"filler"});
    }
}

} // namespace kestio::test
