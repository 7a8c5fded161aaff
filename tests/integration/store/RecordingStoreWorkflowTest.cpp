#include "StoreFixture.h"

#include <KestioApplication/RecordingWorkflow.h>
#include <KestioTestSupport/FakeRecording.h>

#include <sys/wait.h>
#include <unistd.h>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;

class WorkflowWithStoreTest : public StoreTest
{
protected:
    std::shared_ptr<FileRecordingStore> sharedStore()
    {
        if (!m_shared) {
            m_shared = std::make_shared<FileRecordingStore>(root());
        }
        return m_shared;
    }
    std::shared_ptr<RecordingWorkflow> workflow()
    {
        if (!m_workflow) {
            m_workflow = RecordingWorkflow::create(m_sources, sharedStore());
        }
        return m_workflow;
    }

    const RecordingSelection display{RecordingPrimary::display(1), 1, {}, {}, {}};
    std::shared_ptr<FakeRecordingSources> m_sources = std::make_shared<FakeRecordingSources>();
    std::shared_ptr<FileRecordingStore> m_shared;
    std::shared_ptr<RecordingWorkflow> m_workflow;
};

TEST_F(WorkflowWithStoreTest, AStudioRecordingIsListedShownOpenedRenamedAndTrashed)
{
    wait(workflow()->start(display, false));
    const fs::path source = m_sources->recorders().at(0)->startedTo;
    // The capture writes its movie where the draft says.
    fs::copy_file(movie(), source);
    m_sources->recorders().at(0)->duration = 2;
    const EditProject project = wait(workflow()->stop());
    EXPECT_EQ(project.take().url, source);

    FileRecordingStore &library = *sharedStore();
    const auto list = wait(library.recordings());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, project.summary().id);
    EXPECT_TRUE(wait(library.thumbnail(list[0])));
    EXPECT_EQ(wait(library.project(list[0].id)).edits(), project.edits());
    library.rename(list[0].id, "Launch demo");
    EXPECT_EQ(wait(library.recordings())[0].name, "Launch demo");
    library.deleteRecording(list[0].id);
    EXPECT_TRUE(wait(library.recordings()).empty());
    EXPECT_TRUE(fs::exists(trash() / list[0].id.folderName() / "source.mp4"));
}

TEST_F(WorkflowWithStoreTest, AnAgentSessionIsSavedAndAnsweredAfterARestart)
{
    const RecordingID id;
    wait(workflow()->startSession(id, display));
    fs::copy_file(movie(), m_sources->recorders().at(0)->startedTo);
    EXPECT_TRUE(fs::exists(folder(id) / ".session"));
    const RecordingSessionStatus stopped = wait(workflow()->stopSession(id));
    EXPECT_EQ(stopped.state, RecordingSessionState::Saved);
    EXPECT_FALSE(fs::exists(folder(id) / ".session"));

    // The next start of the studio: a new store and workflow over the same library.
    m_workflow.reset();
    m_shared.reset();
    const RecordingSessionStatus again = workflow()->sessionStatus(id);
    EXPECT_EQ(again.state, RecordingSessionState::Saved);
    EXPECT_EQ(again.duration, 3);
}

TEST_F(WorkflowWithStoreTest, AnAbandonedAgentSessionIsMarkedUnfinishedAtTheNextStart)
{
    const RecordingID id;
    wait(workflow()->startSession(id, display));
    // The studio dies while recording: its folder names a process that is gone.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    writeFile(folder(id) / ".owner", std::to_string(child));
    m_workflow.reset();
    m_shared.reset();

    sharedStore();
    EXPECT_FALSE(fs::exists(folder(id)));
    EXPECT_EQ(failureOf([&] { wait(workflow()->startSession(id, display)); }),
              sessionFailure(RecordingSessionErrorCase::Unfinished));
}

TEST(WorkflowWithStoreOnAFullDisk, AFailedCommitKeepsTheCapturedMovie)
{
    TempDir temp;
    SmallTmpfs disk(temp / "disk", "1m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    ScopedEnvironment home("HOME", (temp / "disk").string());
    ScopedEnvironment data("XDG_DATA_HOME", (temp / "disk" / "data").string());
    fs::create_directories(temp / "disk" / "data" / "Trash" / "files");
    fs::create_directories(temp / "disk" / "data" / "Trash" / "info");
    const fs::path movie = temp / "movie.mp4";
    makeTestMovie(movie, {});
    auto sources = std::make_shared<FakeRecordingSources>();
    auto store = std::make_shared<FileRecordingStore>(temp / "disk" / "library");
    auto workflow = RecordingWorkflow::create(sources, store);

    wait(workflow->start(RecordingSelection{RecordingPrimary::display(1), 1, {}, {}, {}}, true));
    const fs::path source = sources->recorders().at(0)->startedTo;
    fs::copy_file(movie, source);
    {
        std::FILE *filler = std::fopen((temp / "disk" / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()
               && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    sources->recorders().at(0)->duration = 2;

    EXPECT_EQ(failureOf([&] { wait(workflow->stop()); }),
              libraryFailure(RecordingLibraryErrorCase::CannotSave));
    settle();
    const fs::path trashed =
        temp / "disk" / "data" / "Trash" / "files" / source.parent_path().filename();
    // The workflow discarded the draft: the movie is in the Trash, or still in its folder
    // when even the Trash could not take it; never deleted.
    const fs::path kept = fs::exists(trashed / "source.mp4") ? trashed / "source.mp4" : source;
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_TRUE(readFile(kept) == readFile(movie));
}

} // namespace
} // namespace kestio::test
