#include "StudioEditingTesting.h"

#include <KestioApplication/CancellationError.h>
#include <KestioPresentation/QuitCoordinator.h>

#include <gtest/gtest.h>

#include <vector>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

// Quitting and agent opens over the editor's real edits and export.
class QuittingEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        coordinator =
            std::make_unique<QuitCoordinator>(*model, [this](int code) { exits.push_back(code); });
    }
    void TearDown() override
    {
        coordinator.reset();
        EditorFixture::TearDown();
    }

    // A zoom over 1..3 with "10" typed as its x tilt and not yet committed.
    Uuid typedTilt()
    {
        model->createZoom({1, 3});
        finishRender();
        const Uuid zoom = *model->selectedZoomID();
        model->updateRotationDraft(QStringLiteral("10"), ZoomRotation::Axis::X, zoom);
        EXPECT_TRUE(model->rotationDraft());
        return zoom;
    }

    std::optional<ZoomRotation> savedRotation(const RecordingID &id, const Uuid &zoom) const
    {
        for (const ZoomSegment &segment : library->entries.at(id).edits.zoomSegments) {
            if (segment.id() == zoom) {
                return segment.rotation();
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<QuitCoordinator> coordinator;
    std::vector<int> exits;
};

TEST_F(QuittingEditorTest, ATypedTiltIsCommittedAndSavedBeforeQuitting)
{
    openReady(6);
    const Uuid zoom = typedTilt();
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Now);
    EXPECT_TRUE(shell->alerts.empty());
    EXPECT_EQ(savedRotation(summary.id, zoom), ZoomRotation(10, 0, 0));
    EXPECT_EQ(model->stage(), Stage::Setup);
    settle();
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(QuittingEditorTest, ATypedTiltGoesWithTheOpenRecordingBeforeAnAgentOpensAnother)
{
    openReady(6);
    const Uuid zoom = typedTilt();
    const RecordingSummary other = library->add(4);
    wait(model->openSessionProject(other.id));
    EXPECT_EQ(savedRotation(summary.id, zoom), ZoomRotation(10, 0, 0));
    EXPECT_EQ(model->project()->id, other.id);
    EXPECT_FALSE(model->rotationDraft());
}

TEST_F(QuittingEditorTest, AQuitDuringAnExportWaitsForTheExportToEnd)
{
    openReady(6);
    model->exportMovie([](Size) {
        return MovieExportDestination{"/out/demo.mp4",
                                      ExportClarity::Original,
                                      GIFPreviewDuration::Five};
    });
    settle();
    ASSERT_TRUE(model->exporting());
    shell->alertAnswer = 1;
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Later);
    ASSERT_EQ(shell->alerts.size(), 1U);
    EXPECT_EQ(shell->alerts[0].message, QStringLiteral("取消导出并退出？"));
    settle();
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(model->exporting());

    exported.done.fail(CancellationError());
    settle();
    EXPECT_FALSE(model->exporting());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_FALSE(model->outputFile());
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(QuittingEditorTest, KeepingTheExportBringsTheStudioBackAfterTheEvent)
{
    int reopens = 0;
    model->setReopenStudio([&] { ++reopens; });
    openReady(6);
    model->exportMovie([](Size) {
        return MovieExportDestination{"/out/demo.mp4",
                                      ExportClarity::Original,
                                      GIFPreviewDuration::Five};
    });
    settle();
    shell->alertAnswer = 0;
    EXPECT_EQ(coordinator->requestQuit(QuitOrigin::Menu), QuitReply::Cancel);
    EXPECT_EQ(reopens, 0);
    settle();
    EXPECT_EQ(reopens, 1);
    exported.done.succeed();
    settle();
    EXPECT_EQ(model->outputFile(), std::filesystem::path("/out/demo.mp4"));
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_TRUE(exits.empty());
}

} // namespace
} // namespace kestio::test
