#include "StudioModelTesting.h"

#include <KestioLibraries/FileMusicLibrary.h>
#include <KestioTestSupport/TakeBuilder.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorInspector.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/StudioTheme.h>

#include <QAbstractButton>

namespace kestio::test {
namespace {

// The inspector's music sheet over the real music library in a temporary folder, applying
// a track of it to the recording open in the editor.
class InspectorMusicSheetTest : public StudioFixtureOn<WidgetTest>
{
protected:
    void SetUp() override
    {
        StudioFixtureOn<WidgetTest>::SetUp();
        StudioTheme::light().apply();
        music = std::make_shared<FileMusicLibrary>(temp / "library");
        model = std::make_unique<StudioModel>(
            workflow,
            library,
            music,
            [this](std::filesystem::path from,
                   std::filesystem::path folder) -> QCoro::Task<std::filesystem::path> {
                copied.push_back(from);
                co_return folder / from.filename();
            },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            shell,
            [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });
        probe = std::make_unique<StudioModelProbe>(*model);
        services.shell = shell;
    }

    void TearDown() override
    {
        delete inspector.data();
        settle();
        StudioFixtureOn<WidgetTest>::TearDown();
    }

    TempDir temp;
    std::shared_ptr<FileMusicLibrary> music;
    StudioViewServices services;
    QPointer<EditorInspector> inspector;
    std::vector<std::filesystem::path> copied;
};

TEST_F(InspectorMusicSheetTest, ALibraryTrackAppliedFromTheSheetBecomesTheRecordingsMusic)
{
    makeTestTone(temp / "theme.m4a", 0.5, 440);
    const MusicLibraryTrack track = wait(music->importTrack(temp / "theme.m4a"));
    openInEditor(library->add(TakeBuilder::rich()));

    inspector = new EditorInspector(*model, services);
    inspector->resize(280, 700);
    ASSERT_TRUE(showAndWait(inspector));
    inspector->toggleSection(EditorInspector::Section::Audio);
    auto *libraryButton =
        findByIdentifier<QAbstractButton>(inspector, QStringLiteral("editor.global.music.library"));
    ASSERT_TRUE(libraryButton);
    libraryButton->click();
    MusicLibraryView *sheet = inspector->musicLibrary();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->mode(), MusicLibraryMode::ApplyToRecording);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->phase() == MusicLibraryView::Phase::Idle; }));
    ASSERT_EQ(sheet->tracks().size(), 1u);

    auto *apply = findByIdentifier<QAbstractButton>(sheet, QStringLiteral("musicLibrary.apply"));
    ASSERT_TRUE(apply);
    apply->click();
    // It closes itself once the recording has the track.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector->showsMusicLibrary(); }, 10000));
    ASSERT_EQ(copied, std::vector<std::filesystem::path>{track.url});
    ASSERT_TRUE(model->timeline()->backgroundMusicURL());
    EXPECT_EQ(model->timeline()->backgroundMusicURL()->filename(), track.url.filename());
    EXPECT_EQ(probe->undoCount(), 1u);
}

} // namespace
} // namespace kestio::test
