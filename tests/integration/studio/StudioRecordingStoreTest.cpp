#include "StudioRecordingTesting.h"

#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/QuitCoordinator.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;
namespace fs = std::filesystem;

// A recorder that leaves a real movie where the store expects the capture, and can spoil
// the commit that follows with a directory where the store writes a document.
class MovieRecording : public FakeSelectedRecording
{
public:
    MovieRecording(fs::path movie, bool spoilCommit)
        : m_movie(std::move(movie))
        , m_spoilCommit(spoilCommit)
    {
        duration = 2;
    }

    QCoro::Task<DemoTake> stop() override
    {
        fs::copy_file(m_movie, startedTo);
        if (m_spoilCommit) {
            // Not empty: no rename replaces it, not even root's.
            const fs::path evidence = startedTo.parent_path() / "evidence.json";
            fs::create_directory(evidence);
            writeFile(evidence / "keep", "x");
        }
        co_return co_await FakeSelectedRecording::stop();
    }

private:
    fs::path m_movie;
    bool m_spoilCommit;
};

// The controller over the real store in a temporary library with the Trash beside it, and
// the real workflow over capture fakes that hand the store real movies.
class StudioRecordingStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("HOME", (m_temp / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_temp / "home/.local/share").c_str(), 1);
        fs::create_directories(m_temp / "home/.local/share");
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
            .setValue(QString::fromUtf8(AppLanguage::preferenceKey), QStringLiteral("zh-Hans"));
        makeTestMovie(m_movie, TestMovieOptions{});
        sources->listed = sampleCatalog();
        store = std::make_shared<FileRecordingStore>(m_temp / "library");
        workflow = RecordingWorkflow::create(sources, store);
        model = std::make_unique<StudioModel>(
            workflow,
            store,
            std::make_shared<FakeMusicLibrary>(),
            [](fs::path, fs::path folder) -> QCoro::Task<fs::path> {
                co_return folder / "copy.m4a";
            },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            shell,
            sound.function());
    }

    void TearDown() override
    {
        model.reset();
        settle();
    }

    // The setup stage with window 10 chosen and a recorder that writes the test movie.
    void prepare(bool spoilCommit = false)
    {
        sources->nextRecorder = std::make_shared<MovieRecording>(m_movie, spoilCommit);
        model->newRecording();
        wait(model->refreshSources());
        model->setWindowID(10);
        ASSERT_TRUE(model->ready());
    }

    // The store works off the main thread: the loop runs until the condition holds.
    static bool eventually(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 10000) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::size_t savedRecordings() { return wait(store->recordings()).size(); }

    TempDir m_temp;
    fs::path m_movie = m_temp / "captured.mp4";
    FakeSoundProbe sound;
    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>();
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    std::shared_ptr<FileRecordingStore> store;
    std::shared_ptr<RecordingWorkflow> workflow;
    std::unique_ptr<StudioModel> model;
};

TEST_F(StudioRecordingStoreTest, ARecordingOpensTheEditorWithItsSavedTake)
{
    prepare();
    wait(model->start());
    ASSERT_EQ(model->stage(), Stage::Recording);
    EXPECT_EQ(shell->hides, 1);
    wait(model->stop());

    ASSERT_EQ(model->stage(), Stage::Editing);
    EXPECT_FALSE(model->notice());
    ASSERT_TRUE(model->take());
    const fs::path url = model->take()->url;
    EXPECT_EQ(url.parent_path().parent_path(), store->recordingsFolder());
    EXPECT_NEAR(std::stod(probe(url, "format", "duration").at(0).at("duration")), 2, 0.1);
    EXPECT_EQ(savedRecordings(), 1U);
    const EditProject reopened = wait(store->project(model->project()->id));
    EXPECT_FALSE(reopened.take().wasInterrupted);
    EXPECT_EQ(shell->unhides, 1);
    EXPECT_EQ(shell->activations, 1);
}

TEST_F(StudioRecordingStoreTest, ASourceThatGoesAwayKeepsWhatWasRecorded)
{
    prepare();
    wait(model->start());
    sources->recorders().back()->endByItself();
    ASSERT_TRUE(eventually([&] { return model->stage() == Stage::Editing; }));
    EXPECT_EQ(model->notice(), QStringLiteral("录制意外中断，已保留此前录到的画面。"));
    const EditProject reopened = wait(store->project(model->project()->id));
    EXPECT_TRUE(reopened.take().wasInterrupted);
    EXPECT_TRUE(fs::is_regular_file(reopened.take().url));
}

TEST_F(StudioRecordingStoreTest, AFailedCommitLeavesTheMovieInTheTrash)
{
    prepare(true);
    wait(model->start());
    const RecordingID id = [&] {
        for (const auto &entry : fs::directory_iterator(store->recordingsFolder())) {
            if (const auto parsed = RecordingID::fromFolderName(entry.path().filename().string())) {
                return *parsed;
            }
        }
        return RecordingID();
    }();
    wait(model->stop());

    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(model->notice(), QStringLiteral("剪辑进度未能保存到本地。请检查可用磁盘空间。"));
    EXPECT_EQ(shell->unhides, 1);
    EXPECT_EQ(savedRecordings(), 0U);
    EXPECT_FALSE(fs::exists(store->recordingsFolder() / id.folderName()));
    const fs::path trashed =
        m_temp / "home/.local/share/Trash/files" / id.folderName() / "source.mp4";
    ASSERT_TRUE(fs::is_regular_file(trashed));
    EXPECT_NEAR(std::stod(probe(trashed, "format", "duration").at(0).at("duration")), 2, 0.1);
}

TEST_F(StudioRecordingStoreTest, ASignalQuitDuringARecordingLeavesItSaved)
{
    std::vector<int> exits;
    QuitCoordinator coordinator(*model, [&](int code) { exits.push_back(code); });
    prepare();
    wait(model->start());

    EXPECT_EQ(coordinator.requestQuit(QuitOrigin::Signal), QuitReply::Later);
    EXPECT_TRUE(shell->alerts.empty());
    ASSERT_TRUE(eventually([&] { return !exits.empty(); }));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_FALSE(model->project());
    EXPECT_EQ(shell->unhides, 0);
    ASSERT_EQ(savedRecordings(), 1U);
    const std::vector<RecordingSummary> saved = wait(store->recordings());
    const EditProject reopened = wait(store->project(saved.front().id));
    EXPECT_TRUE(fs::is_regular_file(reopened.take().url));
}

} // namespace
} // namespace kestio::test
