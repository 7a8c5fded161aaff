#include <KestioApplication/RecordingLibraryError.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioLibraries/ProjectCommands.h>
#include <KestioLibraries/ProjectInfo.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <system_error>

namespace kestio::test {
namespace {

Uuid uuid(const char *text)
{
    return *Uuid::parse(text);
}

// Every kind of field: a background with a payload, a zoom with its own depth and a fixed
// point, a subtitle with a solidus and Chinese text, a deletion, music, speed sections.
EditDecisions richDecisions()
{
    EditDecisions edits = EditDecisions::standard();
    edits.appearance.background = MovieBackground::solid(MovieColor(0.25, 0.5, 1));
    edits.appearance.showKeys = false;
    edits.zoomScale = 2.5;
    edits.zoomSegments.emplace_back(uuid("11111111-2222-3333-4444-555555555555"),
                                    TimeRange{1, 2.5},
                                    ZoomPosition::fixed(Point{0.25, 0.75}),
                                    3.0);
    edits.subtitles.emplace_back(uuid("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"),
                                 TimeRange{0.5, 1.5},
                                 "打开 a/b 页面");
    edits.deletions.push_back(TimeRange{3, 4});
    edits.musicFile = "9A3C5E12-0000-4000-8000-000000000001/Theme.final.mp3";
    edits.speedSections = std::vector<SpeedSection>{};
    edits.originalAudio = 0.5;
    return edits;
}

struct Golden
{
    const char *name;
    std::function<EditDecisions()> make;
    const char *text;
    const char *revision;

    friend void PrintTo(const Golden &golden, std::ostream *out) { *out << golden.name; }
};

class RevisionGoldenTest : public ::testing::TestWithParam<Golden>
{};

// A change of the sorted writer (key order, escapes, number format) makes every stored
// revision stale: it must fail here.
TEST_P(RevisionGoldenTest, HashesTheSortedTextOfTheDecisions)
{
    const Golden &g = GetParam();
    const EditDecisions edits = g.make();
    const std::string text = writeJson(toJson(edits), JsonKeyOrder::Sorted);
    EXPECT_EQ(text, g.text);
    const std::string revision = ProjectCommands::revision(edits);
    EXPECT_EQ(revision, g.revision);

    // The same digest as sha256sum of the text, in another process.
    TempDir dir;
    writeFile(dir / "decisions.json", text);
    const ProgramResult sum = mustRun({"sha256sum", (dir / "decisions.json").string()});
    ASSERT_EQ(sum.exitCode, 0);
    EXPECT_EQ(sum.output.substr(0, 64), revision);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions,
    RevisionGoldenTest,
    ::testing::Values(
        Golden{
            "standard",
            [] { return EditDecisions::standard(); },
            R"({"appearance":{"background":{"original":{}},"clickSound":"off","cursor":"outlined","focusActions":true,"hidesBrowserChrome":true,"showClickRipples":true,"showKeys":true,"typingSound":"off"},"deletions":[],"originalAudio":1,"subtitles":[],"zoomScale":1.8,"zoomSegments":[]})",
            "b96edcbc43be88c0283770c7bb381c0468709c1642a731a402de3f04e34bc200"},
        Golden{
            "rich",
            richDecisions,
            R"({"appearance":{"background":{"solid":{"_0":{"blue":1,"green":0.5,"red":0.25}}},"clickSound":"off","cursor":"outlined","focusActions":true,"hidesBrowserChrome":true,"showClickRipples":true,"showKeys":false,"typingSound":"off"},"deletions":[[3,4]],"musicFile":"9A3C5E12-0000-4000-8000-000000000001\/Theme.final.mp3","originalAudio":0.5,"speedSections":[],"subtitles":[{"id":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","sourceRange":[0.5,1.5],"text":"打开 a\/b 页面"}],"zoomScale":2.5,"zoomSegments":[{"depth":3,"id":"11111111-2222-3333-4444-555555555555","position":{"fixed":{"_0":[0.25,0.75]}},"sourceRange":[1,2.5]}]})",
            "042a8eff0cb363b6fb219ca9bc4002590878887c9bc4bcd99db44fc8fd30527c"}),
    [](const ::testing::TestParamInfo<Golden> &param) { return std::string(param.param.name); });

TEST(RevisionTest, EveryStoredFieldTakesPart)
{
    const EditDecisions base = richDecisions();
    const std::string baseRevision = ProjectCommands::revision(base);
    ASSERT_EQ(baseRevision.size(), 64u);
    EXPECT_EQ(baseRevision.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ProjectCommands::revision(richDecisions()), baseRevision);

    struct Change
    {
        const char *name;
        std::function<void(EditDecisions &)> apply;
    };
    const Change changes[] = {
        {"subtitle text",
         [](EditDecisions &e) {
             e.subtitles[0].setText("打开 a/c 页面");
         }},
        {"zoom depth",
         [](EditDecisions &e) {
             e.zoomSegments[0].setDepth(3.5);
         }},
        {"music file",
         [](EditDecisions &e) {
             e.musicFile = "9A3C5E12-0000-4000-8000-000000000002/Theme.final.mp3";
         }},
        {"no music",
         [](EditDecisions &e) {
             e.musicFile.reset();
         }},
        {"background",
         [](EditDecisions &e) {
             e.appearance.background = MovieBackground::purple();
         }},
        {"speed sections",
         [](EditDecisions &e) {
             e.speedSections.reset();
         }},
        {"deletion",
         [](EditDecisions &e) {
             e.deletions[0].upper = 4.000000001;
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        EditDecisions changed = base;
        change.apply(changed);
        EXPECT_NE(ProjectCommands::revision(changed), baseRevision);
    }
}

TEST(RevisionTest, ANumberJsonCannotWriteFailsUnchanged)
{
    EditDecisions edits = EditDecisions::standard();
    edits.zoomScale = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ProjectCommands::revision(edits), JsonError);
}

TEST(ProjectCommandErrorTest, LibraryFailuresBecomeCodesWithTheirTexts)
{
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        const char *code;
        std::string message;
    };
    const auto library = [](RecordingLibraryErrorCase kind) {
        return std::make_exception_ptr(RecordingLibraryError(kind));
    };
    const std::system_error fileFailure(std::make_error_code(std::errc::permission_denied),
                                        "cannot read");
    const Case cases[] = {
        {"cannotSave",
         library(RecordingLibraryErrorCase::CannotSave),
         "save_failed",
         "剪辑进度未能保存到本地。请检查可用磁盘空间。"},
        {"unavailable",
         library(RecordingLibraryErrorCase::Unavailable),
         "project_not_found",
         "没有找到这条录制。"},
        {"unsupportedVersion",
         library(RecordingLibraryErrorCase::UnsupportedVersion),
         "project_unavailable",
         "这条录制由更新版本的 Kestio 保存，请升级应用后再打开。"},
        {"missingFootage",
         library(RecordingLibraryErrorCase::MissingFootage),
         "project_unavailable",
         "这条录制的素材文件缺失或无法读取，无法打开。"},
        {"missingAsset",
         library(RecordingLibraryErrorCase::MissingAsset),
         "project_unavailable",
         "这条录制使用的背景图片文件缺失。"},
        {"unplayableFootage",
         library(RecordingLibraryErrorCase::UnplayableFootage),
         "project_unavailable",
         "无法读取这段视频，或它没有画面。"},
        {"file system",
         std::make_exception_ptr(fileFailure),
         "project_unavailable",
         fileFailure.what()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectCommandError error = ProjectCommands::reading(c.failure);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.description(), c.message);
    }
}

TEST(ProjectInfoTest, WritesDeclaredKeysAndReadsBack)
{
    ProjectInfo info{"9A3C5E12-0000-4000-8000-000000000001",
                     std::string(64, 'a'),
                     12.5,
                     6.25,
                     {{"第一句", 1, 2.5}, {"a/b", 0, 0.5}},
                     "Theme.final"};
    EXPECT_EQ(
        writeJson(toJson(info)),
        R"({"id":"9A3C5E12-0000-4000-8000-000000000001","revision":")" + std::string(64, 'a')
            + R"(","duration":12.5,"outputDuration":6.25,"subtitles":[{"text":"第一句","from":1,"to":2.5},{"text":"a\/b","from":0,"to":0.5}],"musicName":"Theme.final"})");
    EXPECT_EQ(projectInfoFromJson(parseJson(writeJson(toJson(info)))), info);

    info.musicName.reset();
    info.subtitles.clear();
    const std::string text = writeJson(toJson(info));
    EXPECT_EQ(text.find("musicName"), std::string::npos);
    EXPECT_NE(text.find(R"("subtitles":[])"), std::string::npos);
    EXPECT_EQ(projectInfoFromJson(parseJson(text)), info);
    // Every key but the music name is required.
    EXPECT_THROW(projectInfoFromJson(
                     parseJson(R"({"id":"x","revision":"r","duration":1,"outputDuration":1})")),
                 JsonError);

    const ProjectFrameInfo frame{"ID", 0.5, 0.4838, "/tmp/a.png"};
    EXPECT_EQ(
        writeJson(toJson(frame)),
        R"({"id":"ID","requestedSourceTime":0.5,"actualSourceTime":0.4838,"path":"\/tmp\/a.png"})");
    EXPECT_EQ(projectFrameInfoFromJson(toJson(frame)), frame);
    const ProjectExportInfo exported{"ID", "rev", "/tmp/a.mp4"};
    EXPECT_EQ(writeJson(toJson(exported)), R"({"id":"ID","revision":"rev","path":"\/tmp\/a.mp4"})");
    EXPECT_EQ(projectExportInfoFromJson(toJson(exported)), exported);
    EXPECT_THROW(projectExportInfoFromJson(parseJson(R"({"id":"ID","path":"p"})")), JsonError);
}

} // namespace
} // namespace kestio::test
