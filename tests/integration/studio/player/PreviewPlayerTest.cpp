#include "StudioEditingTesting.h"

#include <KestioAppCore/PreviewMovies.h>
#include <KestioMedia/FrameSource.h>
#include <KestioRendering/MoviePlayer.h>
#include <KestioRendering/RenderedMovie.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/OpenFiles.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stop_token>
#include <string>

namespace kestio::test {
namespace {

constexpr double kFrame = 1.0 / 30;

void runFor(int milliseconds)
{
    runUntil([] { return false; }, milliseconds);
}

// A 2 s stripe-coded take with a tone, its edited movie on the original background, and
// the reference pictures of its frames composed without the player.
struct PlayerMovies
{
    TempDir dir;
    std::filesystem::path url = dir / "take.mp4";
    DemoTake take;
    std::shared_ptr<const RenderedMovie> movie;

    PlayerMovies()
    {
        TestMovieOptions options;
        options.width = 320;
        options.height = 180;
        options.seconds = 2;
        options.toneHz = 440;
        makeTestMovie(url, options);
        take.url = url;
        take.duration = 2;
        movie =
            std::make_shared<const RenderedMovie>(RenderedMovie::build(take, EditTimeline(take)));
    }

    QImage reference(std::int64_t k) const
    {
        FrameSource source(movie->asset, movie->effects.layout);
        const VideoFrame *frame = source.outputFrame(outputFrameTime(k));
        EXPECT_TRUE(frame);
        VideoFrame composed = movie->effects.compose(*frame, outputFrameTime(k));
        return QImage(composed.bytes.data(),
                      composed.width,
                      composed.height,
                      composed.stride,
                      composed.layout == PixelLayout::Rgba ? QImage::Format_RGBA8888
                                                           : QImage::Format_RGB32)
            .copy();
    }

    static const PlayerMovies &shared()
    {
        static const PlayerMovies movies;
        return movies;
    }
};

int frameCode(const QImage &image)
{
    const QImage bytes = image.convertToFormat(QImage::Format_ARGB32);
    return readFrameCode(bytes.constBits(), bytes.width(), bytes.height(), bytes.bytesPerLine());
}

// Seeks and waits for the completion, which must come from another thread.
void seekAndWait(MoviePlayer &player, double seconds)
{
    std::atomic<bool> done = false;
    std::atomic<bool> onMain = false;
    player.seek(seconds, [&] {
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain.load());
}

TEST(MoviePlayer, ASeekShowsExactlyTheTargetFrame)
{
    const PlayerMovies &m = PlayerMovies::shared();
    MoviePlayer player(*m.movie);
    EXPECT_DOUBLE_EQ(player.duration(), 2.0);
    // Backwards, forwards across the keyframe interval, the first and the last frame.
    for (const std::int64_t k : {45, 3, 31, 29, 59, 0, 30, 12}) {
        SCOPED_TRACE(k);
        seekAndWait(player, static_cast<double>(k) * kFrame);
        const QImage shown = player.currentFrame();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(frameCode(shown), k);
        EXPECT_TRUE(shown == m.reference(k));
    }
    // Past the end holds the last frame.
    seekAndWait(player, 2.0);
    EXPECT_EQ(frameCode(player.currentFrame()), 59);
}

TEST(MoviePlayer, FramesAreComposedAtTheViewsSizeAndAResizeRecomposesTheShownOne)
{
    const PlayerMovies &m = PlayerMovies::shared();
    MoviePlayer player(*m.movie);
    seekAndWait(player, 31 * kFrame);
    ASSERT_EQ(player.currentFrame().size(), QSize(320, 180));
    int notified = 0;
    player.setOnFrame([&] { ++notified; });
    struct Case
    {
        QSize asked;
        QSize composed;
    };
    // Each a change of size: aspect kept and never above the movie's size; empty is the
    // movie's size.
    const Case cases[] = {{{160, 90}, {160, 90}},
                          {{200, 200}, {200, 113}},
                          {{641, 360}, {320, 180}},
                          {{96, 54}, {96, 54}},
                          {{}, {320, 180}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked.width());
        const int before = notified;
        player.setFrameSize(c.asked);
        ASSERT_TRUE(runUntil([&] { return player.currentFrame().size() == c.composed; }));
        EXPECT_EQ(frameCode(player.currentFrame()), 31);
        ASSERT_TRUE(runUntil([&] { return notified > before; }));
    }
    // Seeks and playback compose at the size asked for.
    player.setFrameSize({160, 90});
    seekAndWait(player, 45 * kFrame);
    EXPECT_EQ(player.currentFrame().size(), QSize(160, 90));
    EXPECT_EQ(frameCode(player.currentFrame()), 45);
    player.play();
    runFor(200);
    player.pause();
    EXPECT_EQ(player.currentFrame().size(), QSize(160, 90));
    EXPECT_GT(frameCode(player.currentFrame()), 45);
}

TEST(MoviePlayer, OneSecondOfPlayAdvancesAboutThirtyFrames)
{
    const PlayerMovies &m = PlayerMovies::shared();
    MoviePlayer player(*m.movie);
    seekAndWait(player, 0);
    player.play();
    EXPECT_TRUE(player.isPlaying());
    runFor(1000);
    player.pause();
    const double time = player.currentTime();
    EXPECT_NEAR(time, 1.0, 0.15);
    EXPECT_NEAR(static_cast<double>(player.playedFrames()), 30, 5);
    const int shown = frameCode(player.currentFrame());
    EXPECT_NEAR(shown, time * 30, 3);
    // Paused, the clock stands still.
    runFor(100);
    EXPECT_DOUBLE_EQ(player.currentTime(), time);
}

TEST(MoviePlayer, APausedPictureIsTheFrameOfThePausedTime)
{
    const PlayerMovies &m = PlayerMovies::shared();
    MoviePlayer player(*m.movie);
    seekAndWait(player, 0);
    // Pauses at moments that fall anywhere within a frame, some before its picture is due.
    for (const int ms : {95, 40, 133, 17, 61}) {
        SCOPED_TRACE(ms);
        player.play();
        runFor(ms);
        player.pause();
        const auto paused = static_cast<int>(std::floor(player.currentTime() * 30 + 1e-6));
        EXPECT_TRUE(runUntil([&] { return frameCode(player.currentFrame()) == paused; }))
            << "shows " << frameCode(player.currentFrame()) << ", paused at " << paused;
    }
}

TEST(MoviePlayer, PlayingToTheEndStopsThereAndSaysSo)
{
    const PlayerMovies &m = PlayerMovies::shared();
    MoviePlayer player(*m.movie);
    int ended = 0;
    player.setOnEnded([&] { ++ended; });
    seekAndWait(player, 1.6);
    player.play();
    ASSERT_TRUE(runUntil([&] { return ended > 0; }, 3000));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0);
    EXPECT_EQ(frameCode(player.currentFrame()), 59);
}

TEST(MoviePlayer, PlaysSilentlyWithoutAnAudioDevice)
{
    if (std::getenv("PULSE_SERVER") != nullptr) {
        GTEST_SKIP() << "an audio server is configured";
    }
    const PlayerMovies &m = PlayerMovies::shared();
    ASSERT_FALSE(m.movie->asset.audio.empty());
    MoviePlayer player(*m.movie);
    EXPECT_FALSE(player.hasAudioOutput());
    player.play();
    runFor(300);
    EXPECT_GT(player.currentTime(), 0.15);
}

TEST(MoviePlayer, AnUnreadableMovieStillCompletesItsSeeks)
{
    TempDir dir;
    RenderedMovie movie = *PlayerMovies::shared().movie;
    for (AudioInput &input : movie.asset.audio) {
        input.path = dir / "gone.mp4";
    }
    movie.asset.source.path = dir / "gone.mp4";
    MoviePlayer player(movie);
    seekAndWait(player, 1);
    EXPECT_TRUE(player.currentFrame().isNull());
}

// The controller's adapter.

TEST(PreviewMovies, TheAdapterTicksAndEnds)
{
    const MoviePreview preview = makeMoviePreview(*PlayerMovies::shared().movie);
    EXPECT_EQ(preview.videoSize, (Size{320, 180}));
    std::shared_ptr<PreviewPlayer> player = preview.item->makePlayer();
    int ticks = 0;
    int ends = 0;
    const PreviewPlayer::Observer tick = player->addPeriodicObserver([&] { ++ticks; });
    player->addEndObserver([&] { ++ends; });
    std::atomic<bool> sought = false;
    player->seek(1.5, [&] { sought = true; });
    ASSERT_TRUE(runUntil([&] { return sought.load(); }));
    player->play();
    ASSERT_TRUE(runUntil([&] { return ends > 0; }, 3000));
    EXPECT_NEAR(ticks, 15, 5);
    player->removeObserver(tick);
    const int before = ticks;
    runFor(100);
    EXPECT_EQ(ticks, before);
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
}

TEST(PreviewMovies, TheExportWritesTheMovie)
{
    TempDir dir;
    const MoviePreview preview = makeMoviePreview(*PlayerMovies::shared().movie);
    const std::filesystem::path out = dir / "out.mp4";
    wait(preview.exportMovie({out, ExportClarity::Original, GIFPreviewDuration::Five}, {}));
    EXPECT_EQ(probeFrameCount(out), 60);
}

// A 20 s export stopped once its temporary file is being written: it ends with the
// cancellation, and the folder holds exactly what it held before.
TEST(PreviewMovies, ACancelledExportLeavesTheDestinationAsItWas)
{
    TempDir sourceDir;
    TestMovieOptions options;
    options.width = 320;
    options.height = 180;
    options.seconds = 20;
    DemoTake take;
    take.url = sourceDir / "long.mp4";
    take.duration = options.seconds;
    makeTestMovie(take.url, options);
    const MoviePreview preview = makeMoviePreview(RenderedMovie::build(take, EditTimeline(take)));

    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a movie" : "a new file");
        TempDir dir;
        const std::filesystem::path out = dir / "out.mp4";
        const std::string old = "the movie exported before";
        if (replacing) {
            std::ofstream(out, std::ios::binary) << old;
        }
        const auto names = [&] {
            std::set<std::string> found;
            for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
                found.insert(entry.path().filename().string());
            }
            return found;
        };
        const std::set<std::string> before = names();

        std::stop_source stop;
        detail::Waited<void> exported;
        detail::runInto(
            preview.exportMovie({out, ExportClarity::Original, GIFPreviewDuration::Five},
                                stop.get_token()),
            &exported);
        // The temporary is unnamed where the file system allows: watch this process's files.
        ASSERT_TRUE(runUntil([&] { return test::writingInto(dir.path()) || exported.done; }));
        ASSERT_FALSE(exported.done) << "the export ended before it could be cancelled";
        stop.request_stop();
        ASSERT_TRUE(runUntil([&] { return exported.done; }, 2000));
        EXPECT_THROW(std::rethrow_exception(exported.error), CancellationError);
        EXPECT_EQ(names(), before);
        if (replacing) {
            std::ifstream in(out, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
        }
    }
}

// The controller over the real player.

class StudioRealPlayerTest : public StudioFixture
{
protected:
    void SetUp() override
    {
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        useLanguage(QStringLiteral("zh-Hans"));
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
    }
};

TEST_F(StudioRealPlayerTest, ARenderedRecordingPlaysAndSeeksFrameExactly)
{
    const RecordingSummary summary = library->add(2);
    library->entries[summary.id].take = PlayerMovies::shared().take;
    openInEditor(summary);
    ASSERT_TRUE(runUntil([&] { return !model->rendering(); }, 20000));
    ASSERT_TRUE(model->player());
    EXPECT_FALSE(model->notice());
    ASSERT_TRUE(runUntil([&] { return !model->seeking(); }));

    model->seek(31 * kFrame);
    ASSERT_TRUE(runUntil([&] { return !model->seeking(); }));
    EXPECT_EQ(frameCode(model->player()->currentFrame()), 31);

    model->stepFrame(1);
    ASSERT_TRUE(runUntil([&] { return !model->seeking(); }));
    EXPECT_EQ(frameCode(model->player()->currentFrame()), 32);

    model->seek(1.7);
    ASSERT_TRUE(runUntil([&] { return !model->seeking(); }));
    model->togglePlayback();
    ASSERT_TRUE(runUntil([&] { return !model->isPlaying(); }, 3000));
    EXPECT_DOUBLE_EQ(model->playhead(), 2.0);
    ASSERT_TRUE(runUntil([&] { return !model->seeking(); }));
    EXPECT_EQ(frameCode(model->player()->currentFrame()), 59);
}

} // namespace
} // namespace kestio::test
