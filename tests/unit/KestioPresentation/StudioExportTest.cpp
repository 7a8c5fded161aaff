#include "StudioEditingTesting.h"

#include <KestioApplication/CancellationError.h>
#include <KestioDomain/Failure.h>

#include <gtest/gtest.h>

namespace kestio::test {
namespace {

class StudioExportTest : public EditorFixture
{
protected:
    // A chooser that records the sizes it was shown and answers `answer`.
    StudioModel::ChooseExport chooser(std::optional<MovieExportDestination> answer,
                                      std::function<void()> meanwhile = {})
    {
        return [this, answer, meanwhile](Size size) {
            shownSizes.push_back(size);
            if (meanwhile) {
                meanwhile();
            }
            return answer;
        };
    }

    // A zoom over 1..3 with a typed x angle pending.
    void typedTilt()
    {
        model->createZoom({1, 3});
        finishRender();
        model->updateRotationDraft(QStringLiteral("10"),
                                   ZoomRotation::Axis::X,
                                   *model->selectedZoomID());
    }

    const MovieExportDestination destination{"/out/demo.mp4",
                                             ExportClarity::Original,
                                             GIFPreviewDuration::Five};
    std::vector<Size> shownSizes;
};

TEST_F(StudioExportTest, ExportsTheMovieAndPublishesTheFile)
{
    openReady(4);
    model->togglePlayback();
    ASSERT_TRUE(model->canRequestExport());
    model->exportMovie(chooser(destination));
    EXPECT_EQ(shownSizes, std::vector<Size>{Size(1920, 1080)});
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(model->exporting());
    EXPECT_FALSE(model->canRequestExport());
    settle();
    EXPECT_EQ(exported.destinations, std::vector<MovieExportDestination>{destination});
    exported.done.succeed();
    settle();
    EXPECT_FALSE(model->exporting());
    EXPECT_EQ(model->outputFile(), destination.url);
    model->commitEdit(*model->timeline());
    EXPECT_FALSE(model->outputFile());
}

TEST_F(StudioExportTest, AFailedExportShowsItsText)
{
    openReady(4);
    model->setNotice(QStringLiteral("old"));
    model->exportMovie(chooser(destination));
    EXPECT_FALSE(model->notice());
    settle();
    exported.done.fail(Failure("当前素材无法编码成 MP4。"));
    settle();
    EXPECT_EQ(model->notice(), QStringLiteral("当前素材无法编码成 MP4。"));
    EXPECT_FALSE(model->outputFile());
    EXPECT_FALSE(model->exporting());
}

TEST_F(StudioExportTest, ACancelledPanelChangesNothing)
{
    openReady(4);
    model->exportMovie(chooser(std::nullopt));
    settle();
    EXPECT_FALSE(model->exporting());
    EXPECT_TRUE(exported.destinations.empty());
    EXPECT_TRUE(model->canRequestExport());
}

TEST_F(StudioExportTest, ACancelledExportLeavesNoFileAndNoNotice)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        openReady(4);
        model->exportMovie(chooser(destination));
        settle();
        ASSERT_EQ(exported.stops.size(), 1U);
        EXPECT_FALSE(exported.stops.back().stop_requested());
        model->cancelExport();
        // The stop reaches the render itself, which ends at its next frame.
        EXPECT_TRUE(exported.stops.back().stop_requested());
        exported.stops.clear();
        if (fails) {
            exported.done.fail(Failure("late"));
        } else {
            exported.done.succeed();
        }
        settle();
        EXPECT_FALSE(model->exporting());
        EXPECT_FALSE(model->outputFile());
        EXPECT_FALSE(model->notice());
        exported.done = {};
        model->showLibrary();
    }
}

TEST_F(StudioExportTest, ACancelBeforeTheExportBeganStillEndsIt)
{
    openReady(4);
    model->exportMovie(chooser(destination));
    model->cancelExport();
    settle();
    EXPECT_FALSE(model->exporting());
    EXPECT_TRUE(exported.destinations.empty());
}

TEST_F(StudioExportTest, AnExportEndingDuringAQuitResetsAndApprovesIt)
{
    openReady(4);
    int approvals = 0;
    QObject::connect(model.get(), &StudioModel::quitApproved, [&] { ++approvals; });
    model->exportMovie(chooser(destination));
    settle();
    probe->setQuitting();
    model->cancelExport();
    exported.done.succeed();
    settle();
    EXPECT_EQ(model->stage(), StudioModel::Stage::Setup);
    EXPECT_FALSE(model->timeline());
    EXPECT_EQ(approvals, 1);
}

TEST_F(StudioExportTest, WaitsForTheRenderOfATypedTilt)
{
    openReady(4);
    typedTilt();
    int draftsDue = 0;
    QObject::connect(model.get(), &StudioModel::editorDraftsDue, [&] { ++draftsDue; });
    model->exportMovie(chooser(destination));
    EXPECT_EQ(draftsDue, 1);
    EXPECT_EQ(model->selectedZoom()->rotation().x(), 10);
    EXPECT_TRUE(model->rendering());
    EXPECT_EQ(probe->draftRevision(), probe->revision());
    EXPECT_TRUE(model->waitingForExport());
    EXPECT_FALSE(model->canRequestExport());
    EXPECT_TRUE(shownSizes.empty());
    finishRender({1280, 720});
    EXPECT_FALSE(model->waitingForExport());
    EXPECT_EQ(shownSizes, std::vector<Size>{Size(1280, 720)});
    EXPECT_TRUE(model->exporting());
}

TEST_F(StudioExportTest, AnEditDuringTheWaitDropsTheRequest)
{
    openReady(4);
    typedTilt();
    model->exportMovie(chooser(destination));
    ASSERT_TRUE(model->waitingForExport());
    model->adjustZoom(3);
    EXPECT_FALSE(model->waitingForExport());
    finishRender();
    settle();
    EXPECT_TRUE(shownSizes.empty());
    EXPECT_FALSE(model->exporting());
}

TEST_F(StudioExportTest, AFailedRenderOpensNoPanel)
{
    openReady(4);
    typedTilt();
    model->exportMovie(chooser(destination));
    settle();
    renders.builds.back()->result.fail(Failure("render failed"));
    settle();
    EXPECT_FALSE(model->waitingForExport());
    EXPECT_TRUE(shownSizes.empty());
    EXPECT_EQ(model->notice(), QStringLiteral("render failed"));
}

TEST_F(StudioExportTest, ARecordingSwitchedDuringTheChooserExportsNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"another recording",
         [this] {
             probe->reset(StudioModel::Stage::Library);
         }},
        {"an edit",
         [this] {
             model->adjustZoom(3.5);
         }},
        {"a new movie",
         [this] {
             model->adjustZoom(3.5);
             finishRender();
         }},
        {"an image import",
         [this] {
             probe->setImportingBackground(true);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openReady(4);
        model->exportMovie(chooser(destination, c.meanwhile));
        settle();
        EXPECT_FALSE(model->exporting());
        EXPECT_TRUE(exported.destinations.empty());
        probe->setImportingBackground(false);
        model->showLibrary();
        probe->reset(StudioModel::Stage::Library);
    }
}

TEST_F(StudioExportTest, ImportsAndMissingMoviesRefuseTheRequest)
{
    openTake(4);
    EXPECT_FALSE(model->canRequestExport());
    finishRender();
    EXPECT_TRUE(model->canRequestExport());
    probe->setImportingBackground(true);
    EXPECT_FALSE(model->canRequestExport());
    probe->setImportingBackground(false);
    probe->setMusicImport();
    EXPECT_FALSE(model->canRequestExport());
    model->exportMovie(chooser(destination));
    EXPECT_TRUE(shownSizes.empty());
}

} // namespace
} // namespace kestio::test
