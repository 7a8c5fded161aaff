#include "StudioEditingTesting.h"

#include <KestioApplication/CancellationError.h>
#include <KestioDomain/Failure.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace kestio::test {
namespace {

constexpr double kFrame = 1.0 / 30;

class StudioPlaybackTest : public EditorFixture
{};

TEST_F(StudioPlaybackTest, TheDisplayedFrameSnapsToTheGridAndStopsAtTheLastFrame)
{
    auto player = openReady(2.0);
    ASSERT_TRUE(player);
    const std::pair<double, double> cases[] = {{2.0, 59 * kFrame},
                                               {kFrame, kFrame},
                                               {0.5, 15 * kFrame},
                                               {0.51, 15 * kFrame}};
    for (const auto &[playhead, frame] : cases) {
        SCOPED_TRACE(playhead);
        model->seek(playhead);
        EXPECT_DOUBLE_EQ(model->displayedFrameTime(), frame);
        EXPECT_DOUBLE_EQ(player->seeks.back().seconds, frame);
    }
}

TEST_F(StudioPlaybackTest, StepsByWholeFramesAroundTheEnd)
{
    auto player = openReady(2.0);
    model->seek(2.0);
    model->stepFrame(-1);
    EXPECT_DOUBLE_EQ(model->playhead(), 59 * kFrame);
    model->stepFrame(1);
    EXPECT_DOUBLE_EQ(model->playhead(), 2.0);
    model->seek(0);
    model->stepFrame(-1);
    EXPECT_DOUBLE_EQ(model->playhead(), 0);
}

TEST_F(StudioPlaybackTest, SeeksAreClampedAndNonFiniteOnesIgnored)
{
    auto player = openReady(2.0);
    model->seek(1);
    const std::pair<double, double> cases[] = {{-5, 0},
                                               {1e9, 2.0},
                                               {std::numeric_limits<double>::quiet_NaN(), 2.0},
                                               {std::numeric_limits<double>::infinity(), 2.0}};
    for (const auto &[target, playhead] : cases) {
        SCOPED_TRACE(target);
        model->seek(target);
        EXPECT_DOUBLE_EQ(model->playhead(), playhead);
    }
    EXPECT_EQ(player->seeks.size(), 3U);
}

TEST_F(StudioPlaybackTest, OnlyTheLatestSeekCompletionClearsSeeking)
{
    auto player = openReady(2.0);
    model->seek(0.5);
    model->seek(1.0);
    model->seek(1.5);
    ASSERT_EQ(player->seeks.size(), 3U);
    auto completeOnWorker = [&](std::size_t index) {
        std::thread worker(player->seeks[index].completion);
        worker.join();
        settle();
    };
    completeOnWorker(2);
    completeOnWorker(0);
    EXPECT_FALSE(model->seeking());
    model->seek(0.25);
    completeOnWorker(1);
    EXPECT_TRUE(model->seeking());
    completeOnWorker(3);
    EXPECT_FALSE(model->seeking());
}

TEST_F(StudioPlaybackTest, AnOldPlayersCompletionDoesNothing)
{
    auto player = openReady(2.0);
    model->seek(1);
    auto stale = player->seeks.back().completion;
    model->commitEdit(*model->timeline(), std::nullopt, 0.5);
    auto next = finishRender();
    model->seek(1.5);
    stale();
    settle();
    EXPECT_TRUE(model->seeking());
}

struct RaceCase
{
    const char *name;
    bool firstFails;
    bool secondFails;
};

class RenderRaceTest : public StudioPlaybackTest, public ::testing::WithParamInterface<RaceCase>
{};

TEST_P(RenderRaceTest, OnlyTheSecondOfTwoQuickRendersCounts)
{
    const RaceCase &c = GetParam();
    SCOPED_TRACE(c.name);
    openTake(4);
    EditTimeline t = *model->timeline();
    t.setZoomScale(3);
    model->commitEdit(t);
    settle();
    ASSERT_EQ(renders.builds.size(), 2U);
    auto item = std::make_shared<FakePreviewItem>();
    if (c.firstFails) {
        renders.builds[0]->result.fail(Failure("first"));
    } else {
        renders.builds[0]->result.succeed(MoviePreview{item, {10, 10}, exported.function()});
    }
    settle();
    EXPECT_TRUE(item->players.empty());
    EXPECT_FALSE(model->player());
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(model->rendering());

    auto second = std::make_shared<FakePreviewItem>();
    if (c.secondFails) {
        renders.builds[1]->result.fail(Failure("second"));
    } else {
        renders.builds[1]->result.succeed(MoviePreview{second, {10, 10}, exported.function()});
    }
    settle();
    EXPECT_FALSE(model->rendering());
    if (c.secondFails) {
        EXPECT_FALSE(model->player());
        EXPECT_FALSE(probe->hasMovie());
        EXPECT_EQ(model->notice(), QStringLiteral("second"));
    } else {
        ASSERT_EQ(second->players.size(), 1U);
        EXPECT_EQ(model->player(), second->players[0]);
        EXPECT_FALSE(model->notice());
        EXPECT_TRUE(probe->hasObservers());
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes,
                         RenderRaceTest,
                         ::testing::Values(RaceCase{"both succeed", false, false},
                                           RaceCase{"first fails", true, false},
                                           RaceCase{"second fails", false, true},
                                           RaceCase{"both fail", true, true}),
                         kestio::test::ByName());

TEST_F(StudioPlaybackTest, TheOldPlayerStaysPausedUntilTheRenderEnds)
{
    auto player = openReady(4);
    model->togglePlayback();
    EXPECT_TRUE(model->isPlaying());
    model->commitEdit(*model->timeline());
    EXPECT_EQ(model->player(), player);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(model->rendering());
    EXPECT_GE(player->pauses, 1);
    EXPECT_TRUE(player->ticks.empty());
    EXPECT_TRUE(player->ends.empty());
}

TEST_F(StudioPlaybackTest, ACancelledRenderNeverSetsTheNotice)
{
    openTake(4);
    settle();
    probe->reset(StudioModel::Stage::Library);
    renders.builds[0]->result.fail(CancellationError());
    settle();
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->rendering());
}

TEST_F(StudioPlaybackTest, AnEmptyTimelineHasNoPlayerAndNoNotice)
{
    auto player = openReady(4);
    EditTimeline t = *model->timeline();
    t.deleteOutputRange({0, 4});
    model->commitEdit(t);
    settle();
    EXPECT_FALSE(model->player());
    EXPECT_FALSE(probe->hasMovie());
    EXPECT_FALSE(model->rendering());
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->canRequestExport());
}

TEST_F(StudioPlaybackTest, TicksMoveThePlayheadOnlyWhilePlayingFreely)
{
    auto player = openReady(2.0);
    player->time = 0.7;
    player->tick();
    EXPECT_DOUBLE_EQ(model->playhead(), 0);
    model->togglePlayback();
    player->tick();
    EXPECT_DOUBLE_EQ(model->playhead(), 0.7);
    player->time = 5;
    player->tick();
    EXPECT_DOUBLE_EQ(model->playhead(), 2.0);
    model->seek(1);
    player->time = 0.2;
    player->tick();
    EXPECT_DOUBLE_EQ(model->playhead(), 1);
}

TEST_F(StudioPlaybackTest, PausingTakesThePlayersTimeSoThePictureAndTheTimeAgree)
{
    auto player = openReady(2.0);
    model->togglePlayback();
    player->time = 0.5;
    player->tick();
    // The player went on past the last tick before the pause.
    player->time = 0.53;
    model->togglePlayback();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_DOUBLE_EQ(model->playhead(), 0.53);

    model->togglePlayback();
    player->time = 0.9;
    model->pauseForTimelineEdit();
    EXPECT_DOUBLE_EQ(model->playhead(), 0.9);

    // Pausing while paused leaves the playhead where it is.
    player->time = 1.5;
    model->pausePlayback();
    EXPECT_DOUBLE_EQ(model->playhead(), 0.9);
}

TEST_F(StudioPlaybackTest, TheEndOfTheItemPausesAtTheDuration)
{
    auto player = openReady(2.0);
    model->seek(1);
    player->completeSeeks();
    settle();
    model->togglePlayback();
    EXPECT_EQ(player->plays, 1);
    player->end();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_DOUBLE_EQ(model->playhead(), 2.0);
    // Playing again from the end starts over.
    player->completeSeeks();
    settle();
    model->togglePlayback();
    EXPECT_DOUBLE_EQ(model->playhead(), 0);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(StudioPlaybackTest, EndScrubResumesOnlyBeforeTheEnd)
{
    const std::pair<double, bool> cases[] = {{1.0, true}, {2.0, false}};
    for (const auto &[target, resumes] : cases) {
        SCOPED_TRACE(target);
        auto player = openReady(2.0);
        model->togglePlayback();
        model->beginScrub();
        EXPECT_FALSE(model->isPlaying());
        EXPECT_TRUE(probe->scrubbing());
        model->seek(target);
        model->endScrub();
        EXPECT_EQ(model->isPlaying(), resumes);
        EXPECT_FALSE(probe->resumeAfterScrub());
        model->showLibrary();
    }
}

TEST_F(StudioPlaybackTest, TransportIsRefusedWhileRenderingOrExporting)
{
    auto player = openReady(2.0);
    probe->setExporting(true);
    model->togglePlayback();
    model->stepFrame(1);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_FALSE(model->canTargetFrame());
    probe->setExporting(false);
    model->commitEdit(*model->timeline());
    model->togglePlayback();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->canTargetFrame());
    // No second render of the same timeline while one runs.
    model->retryPreview();
    settle();
    EXPECT_EQ(renders.builds.size(), 2U);
}

TEST_F(StudioPlaybackTest, RetryRendersAgainAfterAFailure)
{
    openTake(2.0);
    settle();
    renders.builds[0]->result.fail(Failure("broken"));
    settle();
    EXPECT_EQ(model->notice(), QStringLiteral("broken"));
    model->retryPreview();
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(finishRender());
    EXPECT_EQ(model->previewVideoSize(), (Size{1920, 1080}));
}

} // namespace
} // namespace kestio::test
