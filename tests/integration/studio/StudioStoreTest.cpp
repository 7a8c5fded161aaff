#include "StudioModelTesting.h"

#include <KestioLibraries/FileRecordingStore.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

// A controller over the real store in a temporary library, with the Trash beside it.
class StudioStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("HOME", (m_temp / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_temp / "home/.local/share").c_str(), 1);
        std::filesystem::create_directories(m_temp / "home/.local/share");
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
            .setValue(QString::fromUtf8(AppLanguage::preferenceKey), QStringLiteral("zh-Hans"));
        store = std::make_shared<FileRecordingStore>(m_temp / "library");
        workflow = RecordingWorkflow::create(std::make_shared<FakeRecordingSources>(), store);
        model = std::make_unique<StudioModel>(
            workflow,
            store,
            std::make_shared<FakeMusicLibrary>(),
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            std::make_shared<FakeStudioShell>(),
            sound.function());
        probe = std::make_unique<StudioModelProbe>(*model);
    }

    void TearDown() override
    {
        model.reset();
        settle();
    }

    RecordingID committed()
    {
        const auto movie = m_temp / "movie.mp4";
        if (!std::filesystem::exists(movie)) {
            makeTestMovie(movie, TestMovieOptions{});
        }
        const RecordingDraft draft = store->begin(RecordingID(), std::nullopt);
        std::filesystem::copy_file(movie, draft.source);
        DemoTake take;
        take.url = draft.source;
        take.duration = 2;
        wait(store->commit(draft, take, EditDecisions::standard()));
        return draft.id;
    }

    TempDir m_temp;
    FakeSoundProbe sound;
    std::shared_ptr<FileRecordingStore> store;
    std::shared_ptr<RecordingWorkflow> workflow;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<StudioModelProbe> probe;
};

TEST_F(StudioStoreTest, ASaveThatCannotReplaceTheEditsKeepsTheEditorAndItsHistory)
{
    const RecordingID id = committed();
    wait(model->refreshRecordings());
    const auto *list = std::get_if<std::vector<RecordingSummary>>(&*model->recordings());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1U);
    wait(model->open(list->front()));
    ASSERT_EQ(model->stage(), Stage::Editing);
    probe->pushHistory();

    // A non-empty folder where the document goes: no rename replaces it, not even root's.
    const auto edits = store->recordingsFolder() / id.folderName() / "edit.json";
    std::filesystem::remove(edits);
    std::filesystem::create_directory(edits);
    writeFile(edits / "keep", "x");

    probe->persist();
    EXPECT_TRUE(probe->saveFailed());
    EXPECT_EQ(model->notice(), QStringLiteral("剪辑进度未能保存到本地。请检查可用磁盘空间。"));
    for (void (StudioModel::*leave)() : {&StudioModel::showLibrary, &StudioModel::newRecording}) {
        (model.get()->*leave)();
        EXPECT_EQ(model->stage(), Stage::Editing);
        EXPECT_TRUE(model->timeline());
        EXPECT_EQ(probe->undoCount(), 1U);
        EXPECT_TRUE(probe->saveFailed());
    }

    std::filesystem::remove_all(edits);
    model->showLibrary();
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_TRUE(std::filesystem::is_regular_file(edits));
    const EditProject reopened = wait(store->project(id));
    EXPECT_EQ(reopened.edits(), EditDecisions::standard());
}

TEST_F(StudioStoreTest, ImportsAndOpensThroughTheStore)
{
    const auto movie = m_temp / "imported.mp4";
    TestMovieOptions options;
    options.toneHz = 440;
    makeTestMovie(movie, options);
    wait(model->importMovies({movie, m_temp / "missing.mp4"}));
    const auto *list = std::get_if<std::vector<RecordingSummary>>(&*model->recordings());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1U);
    EXPECT_EQ(
        model->notice(),
        QString::fromUtf8(
            RecordingLibraryError(RecordingLibraryErrorCase::UnplayableFootage).description()));
    wait(model->open(list->front()));
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(std::filesystem::is_regular_file(model->take()->url));
}

} // namespace
} // namespace kestio::test
