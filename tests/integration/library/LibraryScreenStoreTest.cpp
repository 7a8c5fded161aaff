// The library screen over the studio controller and the real store in a temporary
// library: documents written by the store, posters decoded by it, renames and the Trash.
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/GeneratedLibrary.h>
#include <KestioTestSupport/QuietStudio.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/RecordingCard.h>
#include <KestioViews/RecordingGrid.h>
#include <KestioViews/RecordingLibraryView.h>
#include <KestioViews/StudioTheme.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestio::test {
namespace {

class LibraryScreenStoreTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        StudioTheme::light().apply();
        data = std::filesystem::path(folder().filePath(QStringLiteral("data")).toStdString());
        store = std::make_shared<FileRecordingStore>(data / "Kestio");
        model = makeQuietStudio(store, store);
        movie = data / "movie.mp4";
        TestMovieOptions options;
        options.width = 320;
        options.height = 180;
        makeTestMovie(movie, options);
    }

    void TearDown() override
    {
        WidgetTest::TearDown();
        model.reset();
        settle();
    }

    RecordingLibraryView *showScreen()
    {
        view = new RecordingLibraryView(*model, {}, {});
        view->resize(1040, 660);
        EXPECT_TRUE(showAndWait(view, QSize(1040, 660)));
        wait(model->loadRecordingsIfNeeded());
        settle();
        return view;
    }

    std::filesystem::path data;
    std::filesystem::path movie;
    std::shared_ptr<FileRecordingStore> store;
    std::unique_ptr<StudioModel> model;
    RecordingLibraryView *view = nullptr;
};

TEST_F(LibraryScreenStoreTest, DurationsFromTheDocumentsShowAsMinutesAndSeconds)
{
    const double durations[] = {0, 65, 4500, -3, 1e300};
    const char *texts[] = {"00:00", "01:05", "75:00", "00:00", "150119987579016:32"};
    const auto ids = generateLibrary(*store, movie, 5, [&](int i) {
        return GeneratedRecording{durations[i], "第 " + std::to_string(i) + " 条", std::nullopt};
    });
    showScreen();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(durations[i]);
        RecordingCard *card = view->grid()->card(ids[static_cast<std::size_t>(i)]);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->accessibleDescription().startsWith(QString::fromUtf8(texts[i])
                                                             + QStringLiteral(" · ")))
            << card->accessibleDescription().toStdString();
    }
}

TEST_F(LibraryScreenStoreTest, CardsShowTheStoresPostersAndOpenTheirRecording)
{
    const auto ids = generateLibrary(*store, movie, 3);
    showScreen();
    for (RecordingCard *card : view->grid()->cards()) {
        EXPECT_TRUE(QTest::qWaitFor([card] { return !card->poster().isNull(); }, 10000));
    }
    saveArtifact(grabbed(view), QStringLiteral("library-store-light"));
    QTest::mouseClick(view->grid()->card(ids[1]), Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return model->stage() == StudioModel::Stage::Editing; }, 10000));
    EXPECT_EQ(model->project()->id, ids[1]);
}

TEST_F(LibraryScreenStoreTest, RenameAndDeleteReachTheStoreAndTheTrash)
{
    const auto ids = generateLibrary(*store, movie, 2);
    showScreen();
    RecordingCard *card = view->grid()->card(ids[0]);
    ASSERT_NE(card, nullptr);
    view->beginRename(*card->summary());
    view->nameField()->setText(QStringLiteral(" 发布会 演示 "));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            RecordingCard *renamed = view->grid()->card(ids[0]);
            return renamed && renamed->accessibleName() == QStringLiteral(" 发布会 演示 ");
        },
        5000));
    const auto listed = wait(store->recordings());
    const auto found =
        std::find_if(listed.begin(), listed.end(), [&](const auto &s) { return s.id == ids[0]; });
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->name, std::optional<std::string>(" 发布会 演示 "));

    view->beginDelete(*view->grid()->card(ids[1])->summary());
    QTest::mouseClick(view->confirmDeleteButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->grid()->card(ids[1]) == nullptr; }, 5000));
    EXPECT_FALSE(std::filesystem::exists(store->recordingsFolder() / ids[1].folderName()));
    EXPECT_TRUE(std::filesystem::exists(data / "Trash/files" / ids[1].folderName()));
    EXPECT_NE(view->grid()->card(ids[0]), nullptr);
}

} // namespace
} // namespace kestio::test
