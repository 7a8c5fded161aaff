#include "StudioModelTesting.h"

#include <KestioAppCore/PreviewMovies.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/WorkbenchTime.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorTransport.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/PlayerView.h>
#include <KestioViews/StudioTheme.h>

#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestio::test {
namespace {

constexpr double kFrame = 1.0 / 30;

// The editing screen over the controller with a stripe-coded 3 s take committed to the
// real store of a temporary library, its preview rendered and played for real.
class EditorWorkbenchTakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
            .setValue(QString::fromUtf8(AppLanguage::preferenceKey), QStringLiteral("zh-Hans"));
        StudioTheme::light().apply();
        store = std::make_shared<FileRecordingStore>(dir / "library");
        model = std::make_unique<StudioModel>(
            RecordingWorkflow::create(std::make_shared<FakeRecordingSources>(), store),
            store,
            std::make_shared<FakeMusicLibrary>(),
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            buildMoviePreview,
            [](bool) { return true; },
            [](bool) { return true; },
            std::make_shared<FakeStudioShell>(),
            sound.function());

        TestMovieOptions options;
        options.width = 320;
        options.height = 180;
        options.seconds = 3;
        const RecordingDraft draft = store->begin(RecordingID(), std::nullopt);
        makeTestMovie(draft.source, options);
        DemoTake take;
        take.url = draft.source;
        take.duration = 3;
        wait(store->commit(draft, take, EditDecisions::standard()));
        wait(model->refreshRecordings());
        const auto *list = std::get_if<std::vector<RecordingSummary>>(&*model->recordings());
        ASSERT_TRUE(list != nullptr && list->size() == 1);
        wait(model->open(list->front()));
        settle();
        ASSERT_EQ(model->stage(), StudioModel::Stage::Editing);

        settings = std::make_unique<QSettings>(QString::fromStdString((dir / "keys.ini").string()),
                                               QSettings::IniFormat);
        shortcuts = std::make_unique<EditorShortcuts>(*settings);
        workbench = std::make_unique<EditorWorkbench>(*model, *shortcuts);
        workbench->resize(1100, 760);
        ASSERT_TRUE(showAndWait(workbench.get()));
        workbench->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(workbench.get()));
        ASSERT_TRUE(runUntil([&] { return model->player() && !model->rendering(); }, 30000));
        settleSeeks();
        view = workbench->findChild<PlayerView *>();
        ASSERT_TRUE(view);
    }

    void TearDown() override
    {
        workbench.reset();
        model.reset();
        settle();
    }

    void settleSeeks()
    {
        ASSERT_TRUE(runUntil([&] { return !model->seeking(); }));
        QTest::qWait(50);
    }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        T *found = findByIdentifier<T>(workbench.get(), QString::fromLatin1(identifier));
        EXPECT_TRUE(found) << identifier;
        return found;
    }

    // The time text, the scrubber and the picture all at the controller's playhead.
    void expectTransportAtPlayhead()
    {
        const double playhead = model->playhead();
        EXPECT_EQ(find<QLabel>("editor.transport.time")->text(),
                  workbenchTime(playhead, 2) + QStringLiteral(" / 00:03.00"));
        EXPECT_NEAR(find<ScrubberSlider>("editor.transport.scrubber")->time(), playhead, 0.002);
        // The picture follows when the player's frame reaches the view, which a busy
        // machine may delay past the seek's end.
        const int frame = int(std::floor(playhead / kFrame + 1e-6));
        EXPECT_TRUE(runUntil([&] { return shownFrameCode(view) == frame; }, 5000))
            << "shows " << shownFrameCode(view) << ", expected " << frame;
    }

    TempDir dir;
    FakeSoundProbe sound;
    std::shared_ptr<FileRecordingStore> store;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<EditorShortcuts> shortcuts;
    std::unique_ptr<EditorWorkbench> workbench;
    PlayerView *view = nullptr;
};

TEST_F(EditorWorkbenchTakeTest, ItsKeysStepAndPlayTheStoredTakeAndTheTransportFollows)
{
    EXPECT_EQ(find<QLabel>("editor.transport.time")->text(), QStringLiteral("00:00.00 / 00:03.00"));
    EXPECT_EQ(shownFrameCode(view), 0);

    // A held arrow steps once per repeat.
    QTest::keyClick(workbench.get(), Qt::Key_Right);
    settleSeeks();
    QTest::keyPress(workbench.get(), Qt::Key_Right);
    QTest::simulateEvent(workbench.get(), true, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QTest::keyRelease(workbench.get(), Qt::Key_Right);
    settleSeeks();
    EXPECT_NEAR(model->playhead(), 3 * kFrame, 1e-9);
    expectTransportAtPlayhead();
    QTest::keyClick(workbench.get(), Qt::Key_Left);
    settleSeeks();
    EXPECT_NEAR(model->playhead(), 2 * kFrame, 1e-9);
    expectTransportAtPlayhead();

    auto *play = find<QToolButton>("editor.transport.play");
    QTest::keyClick(workbench.get(), Qt::Key_Space);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(play->text(), QStringLiteral("暂停"));
    ASSERT_TRUE(runUntil([&] { return model->playhead() > 1.0; }, 5000));
    ASSERT_TRUE(runUntil([&] { return shownFrameCode(view) > 20; }));
    QTest::keyClick(workbench.get(), Qt::Key_Space);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(play->text(), QStringLiteral("播放"));
    settleSeeks();
    EXPECT_GT(model->playhead(), 1.0);
    expectTransportAtPlayhead();
}

} // namespace
} // namespace kestio::test
