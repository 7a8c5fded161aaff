#include <KestioRendering/TrackPlayer.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace kestio::test {
namespace {

struct TrackCase
{
    const char *name;
    const char *file;
    bool playable;
};

class TrackPlayerStatus : public ::testing::TestWithParam<TrackCase>
{};

TEST_P(TrackPlayerStatus, BecomesReadyOrFailsByWhatTheFileHolds)
{
    TempDir dir;
    const std::filesystem::path path = dir / GetParam().file;
    if (path.extension() == ".txt") {
        std::ofstream(path) << "not audio at all";
    } else {
        makeTestTone(path, 0.5, 440);
    }
    TrackPlayer player(path);
    EXPECT_EQ(player.status(), TrackPlayer::Status::Unknown);
    int changes = 0;
    player.setOnStatusChanged([&] { ++changes; });
    ASSERT_TRUE(runUntil([&] { return player.status() != TrackPlayer::Status::Unknown; }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(player.status(),
              GetParam().playable ? TrackPlayer::Status::Ready : TrackPlayer::Status::Failed);
}

INSTANTIATE_TEST_SUITE_P(Files,
                         TrackPlayerStatus,
                         ::testing::Values(TrackCase{"Wav", "tone.wav", true},
                                           TrackCase{"Mp3", "tone.mp3", true},
                                           TrackCase{"M4a", "tone.m4a", true},
                                           TrackCase{"Text", "notes.txt", false}),
                         [](const auto &tested) { return std::string(tested.param.name); });

TEST(TrackPlayer, PlayedBeforeItIsReadyStartsOnceReadyAndEndsOnItsClock)
{
    TempDir dir;
    makeTestTone(dir / "short.wav", 0.2, 440);
    TrackPlayer player(dir / "short.wav");
    int ends = 0;
    player.setOnEnded([&] { ++ends; });
    player.play();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(runUntil([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_GE(timer.elapsed(), 180);
    EXPECT_EQ(player.status(), TrackPlayer::Status::Ready);
}

TEST(TrackPlayer, PausedItDoesNotEnd)
{
    TempDir dir;
    makeTestTone(dir / "short.wav", 0.2, 440);
    TrackPlayer player(dir / "short.wav");
    int ends = 0;
    player.setOnEnded([&] { ++ends; });
    player.play();
    player.pause();
    runUntil([] { return false; }, 500);
    EXPECT_EQ(ends, 0);
}

TEST(TrackPlayer, DestroyedBeforeItsAnswerDropsIt)
{
    TempDir dir;
    makeTestTone(dir / "tone.wav", 0.5, 440);
    int changes = 0;
    {
        TrackPlayer player(dir / "tone.wav");
        player.setOnStatusChanged([&] { ++changes; });
    }
    runUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace kestio::test
