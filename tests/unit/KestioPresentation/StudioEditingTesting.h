#pragma once

#include "StudioModelTesting.h"

#include <KestioApplication/CancellationError.h>
#include <KestioApplication/SharedTask.h>
#include <KestioTestSupport/TakeBuilder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

namespace kestio::test {

// Preview renders that finish when the test completes them.
struct FakeMovieBuilds
{
    struct Build
    {
        DemoTake take;
        EditTimeline timeline;
        TaskCompletion<MoviePreview> result;
    };
    std::vector<std::shared_ptr<Build>> builds;

    StudioModel::BuildMovie function()
    {
        return [this](DemoTake take, EditTimeline timeline) -> QCoro::Task<MoviePreview> {
            auto build = std::make_shared<Build>(Build{std::move(take), std::move(timeline), {}});
            builds.push_back(build);
            co_return co_await build->result.task();
        };
    }
};

// An export action that ends when the test says so and records its destinations.
struct FakeExport
{
    std::vector<MovieExportDestination> destinations;
    std::vector<std::stop_token> stops;
    TaskCompletion<void> done;

    std::function<QCoro::Task<void>(MovieExportDestination, std::stop_token)> function()
    {
        return
            [this](MovieExportDestination destination, std::stop_token stop) -> QCoro::Task<void> {
                destinations.push_back(destination);
                stops.push_back(stop);
                co_await done.task();
            };
    }
};

// The controller in the editor over a take of a given length, with renders, exports and
// the music copier on command.
class EditorFixture : public StudioFixture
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
            [this](std::filesystem::path from,
                   std::filesystem::path folder) -> QCoro::Task<std::filesystem::path> {
                copies.push_back({from, folder});
                co_await copyGate.pass();
                co_return folder / ("copy" + std::to_string(copies.size())) / from.filename();
            },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            renders.function(),
            [](bool) { return true; },
            [](bool) { return true; },
            shell,
            sound.function());
        probe = std::make_unique<StudioModelProbe>(*model);
    }

    void TearDown() override
    {
        // Renders, exports and copies still waiting end now, so no coroutine is left
        // suspended.
        // Posted renders start while the loop runs, so this repeats until none waits.
        for (int round = 0; round < 8; ++round) {
            settle();
            for (const auto &build : renders.builds) {
                build->result.fail(CancellationError());
            }
            exported.done.fail(CancellationError());
            copyGate.release();
        }
        settle();
        StudioFixture::TearDown();
    }

    // Opens a take of `duration` seconds; its first render stays pending.
    void openTake(double duration)
    {
        summary = library->add(duration);
        openInEditor(summary);
    }

    // Completes the latest render with a movie of a fresh item and answers its player.
    std::shared_ptr<FakePreviewPlayer> finishRender(Size videoSize = {1920, 1080})
    {
        settle();
        auto item = std::make_shared<FakePreviewItem>();
        EXPECT_FALSE(renders.builds.empty());
        EXPECT_FALSE(renders.builds.back()->result.isDone());
        renders.builds.back()->result.succeed(MoviePreview{item, videoSize, exported.function()});
        settle();
        if (item->players.empty()) {
            return nullptr;
        }
        auto player = item->players.back();
        player->completeSeeks();
        settle();
        return player;
    }

    // Opens a take and makes its preview ready.
    std::shared_ptr<FakePreviewPlayer> openReady(double duration)
    {
        openTake(duration);
        return finishRender();
    }

    // Opens a built take (TakeBuilder.h); its first render stays pending.
    void openTake(const DemoTake &take)
    {
        summary = library->add(take);
        openInEditor(summary);
    }
    std::shared_ptr<FakePreviewPlayer> openReady(const DemoTake &take)
    {
        openTake(take);
        return finishRender();
    }

    FakeMovieBuilds renders;
    FakeExport exported;
    FakeGate copyGate;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> copies;
    RecordingSummary summary;
};

} // namespace kestio::test
