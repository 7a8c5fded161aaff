#include "ProjectsFixture.h"

#include <KestioLibraries/BackgroundMusicFileSeam.h>

#include <future>

namespace kestio::test {
namespace {

class ProjectMusicTest : public ProjectsTest
{
protected:
    ~ProjectMusicTest() override
    {
        kestio::detail::setBackgroundMusicResolvedHookForTesting(nullptr);
    }

    std::filesystem::path tone(const std::string &name)
    {
        const auto path = outside() / name;
        if (!std::filesystem::exists(path)) {
            makeTestTone(path, 0.5, 440);
        }
        return path;
    }

    void expectNothingLeft(const RecordingID &id)
    {
        EXPECT_TRUE(copyFolders(id).empty());
        EXPECT_TRUE(hiddenInRecordings().empty());
        EXPECT_TRUE(commands().editsInProgress().empty());
    }
};

TEST_F(ProjectMusicTest, SetsACopyInANewFolderEachTimeAndNamesIt)
{
    const RecordingID id = committed();
    const auto theme = tone("Theme.final.mp3");
    const ProjectInfo first = wait(commands().music(id, revisionOf(id), theme));
    EXPECT_EQ(first.musicName, "Theme.final");
    const EditProject stored = wait(store().snapshot(id));
    ASSERT_TRUE(stored.edits().musicFile);
    EXPECT_EQ(first.revision, ProjectCommands::revision(stored.edits()));
    const std::vector<std::string> folders = copyFolders(id);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(*stored.edits().musicFile, folders[0] + "/Theme.final.mp3");
    EXPECT_EQ(readFile(folder(id) / *stored.edits().musicFile), readFile(theme));

    // The same file again: another folder; the first copy stays.
    const ProjectInfo second = wait(commands().music(id, first.revision, theme));
    EXPECT_EQ(second.musicName, "Theme.final");
    EXPECT_NE(second.revision, first.revision);
    EXPECT_EQ(copyFolders(id).size(), 2u);
    EXPECT_TRUE(hiddenInRecordings().empty());

    // A name without an extension.
    std::filesystem::copy_file(theme, outside() / "theme");
    EXPECT_EQ(wait(commands().music(id, second.revision, outside() / "theme")).musicName, "theme");
    EXPECT_TRUE(commands().editsInProgress().empty());
}

TEST_F(ProjectMusicTest, RemovingClearsTheNameAndKeepsTheCopy)
{
    const RecordingID id = committed();
    // None on none: the same state, nothing written.
    const std::string base = revisionOf(id);
    const auto editFile = folder(id) / "edit.json";
    const auto before = std::filesystem::last_write_time(editFile);
    const std::string beforeBytes = readFile(editFile);
    const ProjectInfo none = wait(commands().music(id, base, std::nullopt));
    EXPECT_EQ(none.revision, base);
    EXPECT_FALSE(none.musicName);
    EXPECT_EQ(readFile(editFile), beforeBytes);
    EXPECT_EQ(std::filesystem::last_write_time(editFile), before);

    const ProjectInfo set = wait(commands().music(id, base, tone("theme.m4a")));
    const ProjectInfo removed = wait(commands().music(id, set.revision, std::nullopt));
    EXPECT_FALSE(removed.musicName);
    EXPECT_EQ(removed.revision, base);
    EXPECT_FALSE(wait(store().snapshot(id)).edits().musicFile);
    EXPECT_EQ(copyFolders(id).size(), 1u);
    EXPECT_EQ(writeJson(toJson(removed)).find("musicName"), std::string::npos);
}

TEST_F(ProjectMusicTest, RefusedFilesLeaveNoFolderAndNoStaging)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    writeFile(outside() / "notes.txt", "not audio at all");
    struct Case
    {
        const char *name;
        std::filesystem::path file;
        std::string failure;
    };
    const Case cases[] = {
        {"text file",
         outside() / "notes.txt",
         failure("invalid_music", "这段音频无法播放或没有声音。")},
        {"relative path", "theme.mp3", failure("invalid_music", "请选择本地音频文件。")},
        {"empty path", "", failure("invalid_music", "请选择本地音频文件。")},
        {"stale base", tone("theme.wav"), kConflict},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            failureOf(
                commands().music(id, c.name == std::string("stale base") ? "0" : base, c.file)),
            c.failure);
        expectNothingLeft(id);
        EXPECT_EQ(revisionOf(id), base);
    }
}

TEST_F(ProjectMusicTest, TheStudioOpeningTheRecordingDuringTheCopyIsBusy)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    // Calls: the slot, the first check, the check after the copy.
    busy = [](const RecordingID &, int call) {
        return call == 3;
    };
    probeCalls = 0;
    EXPECT_EQ(failureOf(commands().music(id, base, tone("theme.mp3"))), kBusy);
    EXPECT_EQ(probeCalls, 3);
    expectNothingLeft(id);
    EXPECT_EQ(revisionOf(id), base);
}

TEST_F(ProjectMusicTest, DecisionsChangedDuringTheCopyAreAConflict)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    // While the copy runs, the studio saves other decisions on the main thread.
    kestio::detail::setBackgroundMusicResolvedHookForTesting(
        [this, id](const std::filesystem::path &) {
            std::promise<void> saved;
            postToMainThread([&] {
                EditDecisions edits = EditDecisions::standard();
                edits.zoomScale = 2.2;
                store().save(edits, id);
                saved.set_value();
            });
            saved.get_future().wait();
        });
    EXPECT_EQ(failureOf(commands().music(id, base, tone("theme.mp3"))), kConflict);
    kestio::detail::setBackgroundMusicResolvedHookForTesting(nullptr);
    expectNothingLeft(id);
    EXPECT_DOUBLE_EQ(wait(store().snapshot(id)).edits().zoomScale, 2.2);
}

TEST_F(ProjectMusicTest, AFailedSaveRemovesTheMovedCopy)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    // A folder with something inside cannot be replaced by a rename, even by root; the
    // reload reads the standard decisions in its place, so the base still matches.
    std::filesystem::remove(folder(id) / "edit.json");
    std::filesystem::create_directories(folder(id) / "edit.json" / "inside");
    const std::string result = failureOf(commands().music(id, base, tone("theme.mp3")));
    EXPECT_EQ(result.substr(0, result.find('|')), "save_failed") << result;
    expectNothingLeft(id);
    EXPECT_TRUE(std::filesystem::is_directory(folder(id) / "edit.json" / "inside"));
}

} // namespace
} // namespace kestio::test
