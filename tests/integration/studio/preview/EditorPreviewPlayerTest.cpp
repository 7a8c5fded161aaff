#include "StudioEditingTesting.h"

#include <KestioAppCore/PreviewMovies.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorTransport.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/MovieExportPanel.h>
#include <KestioViews/PlayerView.h>
#include <KestioViews/StudioTheme.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestio::test {
namespace {

constexpr double kFrame = 1.0 / 30;

// A 3 s, 30 fps stripe-coded take, made once.
struct PreviewTake
{
    TempDir dir;
    DemoTake take;

    PreviewTake()
    {
        TestMovieOptions options;
        options.width = 320;
        options.height = 180;
        options.seconds = 3;
        take.url = dir / "take.mp4";
        makeTestMovie(take.url, options);
        take.duration = 3;
    }

    static const PreviewTake &shared()
    {
        static const PreviewTake made;
        return made;
    }
};

// The editing screen over the controller with the real player and export.
class EditorPreviewPlayerTest : public StudioFixture
{
protected:
    void SetUp() override
    {
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        useLanguage(QStringLiteral("zh-Hans"));
        StudioTheme::light().apply();
        model = std::make_unique<StudioModel>(
            workflow,
            library,
            music,
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            buildMoviePreview,
            [](bool) { return true; },
            [](bool) { return true; },
            shell,
            sound.function());
        probe = std::make_unique<StudioModelProbe>(*model);
        settings = std::make_unique<QSettings>(QString::fromStdString((dir / "keys.ini").string()),
                                               QSettings::IniFormat);
        shortcuts = std::make_unique<EditorShortcuts>(*settings);

        const RecordingSummary summary = library->add(3);
        library->entries[summary.id].take = PreviewTake::shared().take;
        openInEditor(summary);
        workbench = std::make_unique<EditorWorkbench>(*model, *shortcuts);
        workbench->resize(1100, 760);
        ASSERT_TRUE(showAndWait(workbench.get()));
        ASSERT_TRUE(runUntil([&] { return !model->rendering() && !model->seeking(); }, 20000));
        ASSERT_TRUE(model->player());
        view = workbench->findChild<PlayerView *>();
        ASSERT_TRUE(view);
    }

    void TearDown() override
    {
        workbench.reset();
        QApplication::processEvents();
        StudioFixture::TearDown();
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

    TempDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<EditorShortcuts> shortcuts;
    std::unique_ptr<EditorWorkbench> workbench;
    PlayerView *view = nullptr;
};

TEST_F(EditorPreviewPlayerTest, TheViewShowsTheSeekedFrameAndTheStepButtonsMoveByOne)
{
    model->seek(31 * kFrame);
    settleSeeks();
    EXPECT_EQ(shownFrameCode(view), 31);
    // Painted at the well's size, not the movie's.
    EXPECT_GT(view->width(), 320);

    QTest::mouseClick(find<QToolButton>("editor.transport.next"), Qt::LeftButton);
    settleSeeks();
    EXPECT_EQ(shownFrameCode(view), 32);
    QTest::mouseClick(find<QToolButton>("editor.transport.previous"), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>("editor.transport.previous"), Qt::LeftButton);
    settleSeeks();
    EXPECT_EQ(shownFrameCode(view), 30);
}

TEST_F(EditorPreviewPlayerTest, TheMovieIsComposedAtThePicturesDevicePixelsAndAgainOnAResize)
{
    model->seek(31 * kFrame);
    settleSeeks();
    // A well larger than the movie: the movie's own size, enlarged by the view.
    EXPECT_EQ(view->frame().size(), QSize(320, 180));

    workbench->resize(760, 480);
    const auto device = [&] {
        return (QSizeF(view->size()) * view->devicePixelRatioF()).toSize();
    };
    ASSERT_TRUE(runUntil([&] { return view->width() < 320 && view->frame().size() == device(); }))
        << view->frame().width() << " for " << device().width();
    EXPECT_EQ(view->frame().size(), device());
    EXPECT_EQ(shownFrameCode(view), 31);
    saveArtifact(grabbed(workbench.get()), QStringLiteral("preview-small-well"));

    workbench->resize(1100, 760);
    ASSERT_TRUE(runUntil([&] { return view->frame().size() == QSize(320, 180); }));
    EXPECT_EQ(shownFrameCode(view), 31);
}

TEST_F(EditorPreviewPlayerTest, ADragOfTheScrubberSeeksPausedAndPlaybackResumesAfter)
{
    auto *scrubber = find<ScrubberSlider>("editor.transport.scrubber");
    model->togglePlayback();
    ASSERT_TRUE(model->isPlaying());
    const QPoint from(scrubber->width() / 4, scrubber->height() / 2);
    const QPoint to(scrubber->width() / 2, scrubber->height() / 2);
    QTest::mousePress(scrubber, Qt::LeftButton, {}, from);
    QTest::mouseMove(scrubber, to);
    QApplication::processEvents();
    EXPECT_FALSE(model->isPlaying());
    settleSeeks();
    const int code = shownFrameCode(view);
    EXPECT_NEAR(code, 45, 3);
    EXPECT_EQ(code, int(std::floor(model->playhead() / kFrame + 1e-6)));
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, to);
    ASSERT_TRUE(runUntil([&] { return model->isPlaying(); }));
    ASSERT_TRUE(runUntil([&] { return shownFrameCode(view) > code + 3; }));
}

TEST_F(EditorPreviewPlayerTest, AnExportThroughThePanelWritesTheFormatOfItsExtension)
{
    struct Case
    {
        int format;
        const char *typed;
        std::filesystem::path written;
    };
    const Case cases[] = {{0, "demo.gif", dir / "demo.mp4"}, {1, "demo", dir / "demo.gif"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        model->exportMovie([&](Size size) -> std::optional<MovieExportDestination> {
            MovieExportPanel panel(size);
            panel.formats()->setCurrentIndex(c.format);
            panel.changeFormat();
            panel.confirm(QString::fromStdString((dir / c.typed).string()));
            return panel.destination();
        });
        // The export ends after it names its file; the next case needs it ended.
        ASSERT_TRUE(
            runUntil([&] { return model->outputFile() == c.written && !model->exporting(); },
                     60000))
            << "exporting " << model->exporting() << ", waiting " << model->waitingForExport()
            << ", notice " << model->notice().value_or(QString()).toStdString();
        ASSERT_TRUE(std::filesystem::exists(c.written));
        QProcess check;
        if (c.format == 1) {
            check.start(QStringLiteral("gifsicle"),
                        {QStringLiteral("--info"), QString::fromStdString(c.written.string())});
        } else {
            check.start(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-show_entries"),
                         QStringLiteral("format=format_name"),
                         QStringLiteral("-of"),
                         QStringLiteral("csv=p=0"),
                         QString::fromStdString(c.written.string())});
        }
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0);
        const QString out = QString::fromUtf8(check.readAllStandardOutput());
        EXPECT_TRUE(c.format == 1 ? out.contains(QStringLiteral("images"))
                                  : out.contains(QStringLiteral("mp4")))
            << out.toStdString();
    }
}

} // namespace
} // namespace kestio::test
