#include "StudioModelTesting.h"

#include <KestioLibraries/BackgroundMusicFile.h>
#include <KestioLibraries/FileMusicLibrary.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/AudioControls.h>
#include <KestioViews/StudioTheme.h>

#include <QLabel>
#include <QPushButton>

#include <fstream>

namespace kestio::test {
namespace {

// The audio section over the real music library and the real music copier, which copies a
// track next to the take and proves it playable before the controller installs it.
class InspectorMusicTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        StudioTheme::light().apply();
        music = std::make_shared<FileMusicLibrary>(temp / "library");
        model = std::make_unique<StudioModel>(
            RecordingWorkflow::create(std::make_shared<FakeRecordingSources>(),
                                      std::make_shared<FakeRecordingWorkspace>()),
            recordings,
            music,
            &BackgroundMusicFile::copyForEditing,
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            std::make_shared<FakeStudioShell>(),
            [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });

        // The take's folder is where the copies go.
        std::filesystem::create_directories(temp / "take");
        DemoTake take;
        take.url = temp / "take" / "movie.mp4";
        take.duration = 4;
        wait(model->open(recordings->add(take)));
        settle();
        ASSERT_EQ(model->stage(), StudioModel::Stage::Editing);
        audio = std::make_unique<AudioControls>(*model, [] {});
        audio->setFixedWidth(236);
        ASSERT_TRUE(showAndWait(audio.get()));
    }

    void TearDown() override
    {
        audio.reset();
        settle();
        model.reset();
        settle();
        WidgetTest::TearDown();
    }

    TempDir temp;
    std::shared_ptr<FakeRecordingLibrary> recordings = std::make_shared<FakeRecordingLibrary>();
    std::shared_ptr<FileMusicLibrary> music;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<AudioControls> audio;
};

TEST_F(InspectorMusicTest, ALibraryTrackAppliedShowsItsCopysFileName)
{
    makeTestTone(temp / "theme.m4a", 0.5, 440);
    const MusicLibraryTrack track = wait(music->importTrack(temp / "theme.m4a"));
    ASSERT_TRUE(wait(model->applyBackgroundMusic(track.url)));
    settle();

    const std::filesystem::path copy = *model->timeline()->backgroundMusicURL();
    EXPECT_EQ(copy.parent_path().parent_path(), temp / "take");
    EXPECT_TRUE(std::filesystem::is_regular_file(copy));
    EXPECT_TRUE(audio->musicRow()->isVisible());
    EXPECT_EQ(audio->musicNameLabel()->text(), QStringLiteral("theme.m4a"));
    EXPECT_EQ(audio->addOrReplaceButton()->objectName(),
              QStringLiteral("editor.global.music.replace"));
}

TEST_F(InspectorMusicTest, AFileThatIsNoAudioLeavesTheSectionWithoutMusic)
{
    std::ofstream(temp / "theme.m4a") << "not audio";
    EXPECT_FALSE(wait(model->applyBackgroundMusic(temp / "theme.m4a")));
    settle();
    EXPECT_FALSE(model->timeline()->backgroundMusicURL());
    EXPECT_TRUE(model->notice().has_value());
    EXPECT_FALSE(audio->musicRow()->isVisible());
    EXPECT_FALSE(audio->importRow()->isVisible());
    EXPECT_EQ(audio->addOrReplaceButton()->objectName(), QStringLiteral("editor.global.music.add"));
    EXPECT_TRUE(audio->addOrReplaceButton()->isEnabled());
}

} // namespace
} // namespace kestio::test
