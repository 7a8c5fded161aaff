#include "StudioModelTesting.h"

#include <KestioAppCore/TrackPreviews.h>
#include <KestioLibraries/FileMusicLibrary.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/StudioTheme.h>

#include <QAbstractButton>
#include <QLabel>

#include <fstream>

namespace kestio::test {
namespace {

// The sheet over the real library in a temporary data folder, listening through the real
// track player (silently: the tests have no sound server).
class MusicSheetLibraryTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        StudioTheme::current().apply();
        music = std::make_shared<FileMusicLibrary>(temp / "library");
        workflow = RecordingWorkflow::create(std::make_shared<FakeRecordingSources>(),
                                             std::make_shared<FakeRecordingWorkspace>());
        model = std::make_unique<StudioModel>(
            workflow,
            std::make_shared<FakeRecordingLibrary>(),
            music,
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            shell,
            [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });
        services.shell = shell;
        services.makeTrackPreview = makeTrackPreview;
    }

    void TearDown() override
    {
        delete sheet.data();
        settle();
        model.reset();
        settle();
        WidgetTest::TearDown();
    }

    void openSheet()
    {
        sheet = new MusicLibraryView(*model, MusicLibraryMode::Manage, services);
        ASSERT_TRUE(showAndWait(sheet));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sheet->phase() == MusicLibraryView::Phase::Idle; }));
    }

    void importChosen(std::vector<std::filesystem::path> files)
    {
        shell->chosen = std::move(files);
        sheet->chooseImports();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sheet->phase() == MusicLibraryView::Phase::Writing; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->phase() == MusicLibraryView::Phase::Idle; },
                                    10000));
    }

    QWidget *rowOf(const QString &name) const
    {
        for (QWidget *row : findAllByIdentifier(sheet, QStringLiteral("musicLibrary.track"))) {
            for (QLabel *label : row->findChildren<QLabel *>()) {
                if (label->accessibleName() == name) {
                    return row;
                }
            }
        }
        return nullptr;
    }

    TempDir temp;
    std::shared_ptr<FileMusicLibrary> music;
    std::shared_ptr<RecordingWorkflow> workflow;
    std::shared_ptr<FakeStudioShell> shell = std::make_shared<FakeStudioShell>();
    std::unique_ptr<StudioModel> model;
    StudioViewServices services;
    QPointer<MusicLibraryView> sheet;
};

TEST_F(MusicSheetLibraryTest, ThreeImportsOfWhichOneIsNoAudioListTwoAndSayWhyOnce)
{
    makeTestTone(temp / "Morning.mp3", 0.5, 440);
    std::ofstream(temp / "notes.txt") << "not audio";
    makeTestTone(temp / "Evening.m4a", 0.5, 660);
    openSheet();
    importChosen({temp / "Morning.mp3", temp / "notes.txt", temp / "Evening.m4a"});
    ASSERT_EQ(sheet->tracks().size(), 2u);
    EXPECT_EQ(sheet->tracks()[0].name(), "Evening");
    EXPECT_EQ(sheet->tracks()[1].name(), "Morning");
    EXPECT_EQ(sheet->failure(), QStringLiteral("notes.txt · 这段音频无法播放或没有声音。"));
    saveArtifact(grabbed(sheet), QStringLiteral("music-sheet-real-imports"));
}

TEST_F(MusicSheetLibraryTest, AShortTrackPlaysToItsEndAndAGarbledOneSaysItCannotPlay)
{
    makeTestTone(temp / "Blip.wav", 0.2, 440);
    makeTestTone(temp / "Broken.wav", 0.5, 440);
    openSheet();
    importChosen({temp / "Blip.wav", temp / "Broken.wav"});
    ASSERT_EQ(sheet->tracks().size(), 2u);

    findByIdentifier<QAbstractButton>(rowOf(QStringLiteral("Blip")),
                                      QStringLiteral("musicLibrary.preview"))
        ->click();
    EXPECT_TRUE(sheet->playingID().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->playingID().has_value(); }, 5000));
    EXPECT_FALSE(sheet->failure().has_value());

    // Overwritten behind the library's back after the import.
    const MusicLibraryTrack broken = sheet->tracks()[1];
    ASSERT_EQ(broken.name(), "Broken");
    std::ofstream(broken.url, std::ios::trunc) << std::string(4096, 'x');
    findByIdentifier<QAbstractButton>(rowOf(QStringLiteral("Broken")),
                                      QStringLiteral("musicLibrary.preview"))
        ->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->failure().has_value(); }, 5000));
    EXPECT_FALSE(sheet->playingID().has_value());
    EXPECT_EQ(*sheet->failure(), QStringLiteral("这段音频无法播放或没有声音。"));
    auto *banner = sheet->findChildren<QLabel *>(QStringLiteral("musicLibrary.error")).last();
    EXPECT_TRUE(banner->isVisibleTo(sheet));
}

} // namespace
} // namespace kestio::test
