#include "StudioEditingTesting.h"

#include <KestioTestSupport/CaseNames.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestio::test {
namespace {

constexpr double kFrame = 1.0 / 30;

class StudioEditTest : public EditorFixture
{
protected:
    // A copy of the open timeline with an output range deleted.
    EditTimeline without(TimeRange range) const
    {
        EditTimeline t = *model->timeline();
        t.deleteOutputRange(range);
        return t;
    }

    EditTimeline changedDepth() const
    {
        EditTimeline t = *model->timeline();
        t.setZoomScale(t.zoomScale() + 0.5);
        return t;
    }

    // A zoom over output 1..3, selected.
    Uuid selectedNewZoom()
    {
        model->createZoom({1, 3});
        const std::optional<Uuid> id = model->selectedZoomID();
        EXPECT_TRUE(id);
        return id.value_or(Uuid());
    }
};

struct PlayheadCase
{
    const char *name;
    TimeRange deleted;
    double expected;
};

class CommitPlayheadTest : public StudioEditTest, public ::testing::WithParamInterface<PlayheadCase>
{};

TEST_P(CommitPlayheadTest, KeepsTheSourceFrameUnderThePlayhead)
{
    const PlayheadCase &c = GetParam();
    SCOPED_TRACE(c.name);
    openReady(10);
    model->seek(5);
    model->commitEdit(without(c.deleted));
    EXPECT_NEAR(model->playhead(), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Deletions,
                         CommitPlayheadTest,
                         ::testing::Values(PlayheadCase{"before", {1, 3}, 3},
                                           PlayheadCase{"around", {4, 6}, 4},
                                           PlayheadCase{"after", {6, 10}, 5},
                                           PlayheadCase{"around and after", {4, 10}, 4 - kFrame}),
                         kestio::test::ByName());

TEST_F(StudioEditTest, AGivenPlayheadIsHeldWithinTheNewDuration)
{
    openReady(10);
    model->commitEdit(without({6, 10}), std::nullopt, 9);
    EXPECT_DOUBLE_EQ(model->playhead(), 6);
}

struct ClampCase
{
    const char *name;
    TimeRange selected;
    // Output range deleted from a 6 s take; empty keeps the duration.
    TimeRange deleted;
    EditorSelection expected;
};

class FootageClampTest : public StudioEditTest, public ::testing::WithParamInterface<ClampCase>
{};

TEST_P(FootageClampTest, ClampsOnlyWhenTheDurationChanges)
{
    const ClampCase &c = GetParam();
    SCOPED_TRACE(c.name);
    openReady(6);
    model->selectFootage(c.selected);
    model->commitEdit(c.deleted.isEmpty() ? changedDepth() : without(c.deleted));
    EXPECT_EQ(model->editorSelection(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Durations,
    FootageClampTest,
    ::testing::Values(
        ClampCase{"duration 4", {2, 5}, {4, 6}, FootageSelection{{2, 4}}},
        ClampCase{"duration 1", {2, 5}, {1, 6}, NoSelection{}},
        ClampCase{"unchanged", {2, 5}, {}, FootageSelection{{2, 5}}},
        ClampCase{"unchanged and partly outside", {2, 8}, {}, FootageSelection{{2, 8}}}),
    kestio::test::ByName());

TEST_F(StudioEditTest, CommitUndoRedoComeBackToTheCommittedState)
{
    openReady(10);
    const EditTimeline original = *model->timeline();
    model->seek(5);
    model->commitEdit(without({1, 3}), FootageSelection{{0, 1}});
    const EditTimeline committed = *model->timeline();
    const double committedPlayhead = model->playhead();
    EXPECT_TRUE(model->canUndo());
    EXPECT_FALSE(model->canRedo());
    settle();
    const std::size_t rendersBefore = renders.builds.size();

    model->undo();
    EXPECT_EQ(model->timeline()->edits(), original.edits());
    EXPECT_DOUBLE_EQ(model->playhead(), 5);
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_TRUE(model->canRedo());
    EXPECT_EQ(library->entries[summary.id].edits, original.edits());

    model->redo();
    EXPECT_EQ(model->timeline()->edits(), committed.edits());
    EXPECT_DOUBLE_EQ(model->playhead(), committedPlayhead);
    EXPECT_EQ(model->editorSelection(), EditorSelection(FootageSelection{{0, 1}}));
    EXPECT_EQ(probe->redoCount(), 0U);
    EXPECT_EQ(probe->undoCount(), 1U);
    settle();
    // Each restore renders again; the undone render was cancelled before it began.
    EXPECT_EQ(renders.builds.size(), rendersBefore + 1);
    EXPECT_EQ(library->entries[summary.id].edits, committed.edits());
}

TEST_F(StudioEditTest, ACommitAfterUndoEmptiesRedo)
{
    openReady(10);
    model->commitEdit(without({1, 2}));
    model->undo();
    ASSERT_EQ(probe->redoCount(), 1U);
    model->commitEdit(without({3, 4}));
    EXPECT_EQ(probe->redoCount(), 0U);
    const EditDecisions after = model->timeline()->edits();
    model->redo();
    EXPECT_EQ(model->timeline()->edits(), after);
}

TEST_F(StudioEditTest, NothingChangesWhileExporting)
{
    openReady(10);
    model->commitEdit(without({1, 2}));
    model->undo();
    model->selectFootage(TimeRange{0, 1});
    const EditDecisions before = model->timeline()->edits();
    probe->setExporting(true);

    model->commitEdit(without({3, 4}), NoSelection{}, 7);
    model->undo();
    model->redo();
    model->selectZoom(Uuid::random());
    model->seek(3);
    EXPECT_EQ(model->timeline()->edits(), before);
    EXPECT_EQ(model->editorSelection(), EditorSelection(FootageSelection{{0, 1}}));
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_EQ(probe->undoCount(), 0U);
    EXPECT_EQ(probe->redoCount(), 1U);
    EXPECT_FALSE(model->canUndo());
    EXPECT_FALSE(model->canRedo());
    EXPECT_FALSE(model->timelineForTrackEdit());
    EXPECT_FALSE(model->canSplitFootage());
}

TEST_F(StudioEditTest, AFailedSaveIsNoticedAndTheNextSaveClearsOnlyTheFlag)
{
    openReady(10);
    library->saveFailure = std::make_exception_ptr(std::runtime_error("disk"));
    model->commitEdit(without({1, 2}));
    EXPECT_TRUE(probe->saveFailed());
    const QString notice = QStringLiteral("剪辑进度未能保存到本地。请检查可用磁盘空间。");
    EXPECT_EQ(model->notice(), notice);
    library->saveFailure = nullptr;
    model->commitEdit(without({3, 4}));
    EXPECT_FALSE(probe->saveFailed());
    EXPECT_EQ(model->notice(), notice);
}

// Typed tilts.

struct TiltCase
{
    const char *locale;
    ZoomRotation::Axis axis;
    const char *text;
    std::optional<double> expected;
};

class TiltTest : public StudioEditTest, public ::testing::WithParamInterface<TiltCase>
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        StudioEditTest::TearDown();
    }
};

TEST_P(TiltTest, ATypedAngleIsRoundedAndHeldInItsRange)
{
    const TiltCase &c = GetParam();
    SCOPED_TRACE(std::string(c.locale) + " " + c.text);
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    const std::size_t steps = probe->undoCount();
    model->updateRotationDraft(QString::fromUtf8(c.text), c.axis, zoom);
    ASSERT_TRUE(model->rotationDraft());
    model->commitRotationDraft(model->rotationDraft()->id, false);
    EXPECT_FALSE(model->rotationDraft());
    const ZoomRotation rotation = model->selectedZoom()->rotation();
    if (c.expected) {
        EXPECT_EQ(rotation[c.axis], *c.expected);
        EXPECT_EQ(probe->undoCount(), steps + 1);
    } else {
        EXPECT_TRUE(rotation.isFront());
        EXPECT_EQ(probe->undoCount(), steps);
    }
}

using Axis = ZoomRotation::Axis;

INSTANTIATE_TEST_SUITE_P(Locales,
                         TiltTest,
                         ::testing::Values(TiltCase{"en_US", Axis::X, "45", 30},
                                           TiltCase{"en_US", Axis::Z, "-20", -15},
                                           TiltCase{"en_US", Axis::Y, " 7.5\n", 8},
                                           TiltCase{"en_US", Axis::Y, "-7.5", -8},
                                           TiltCase{"en_US", Axis::X, "abc", std::nullopt},
                                           TiltCase{"en_US", Axis::X, "inf", std::nullopt},
                                           TiltCase{"de_DE", Axis::X, "45", 30},
                                           TiltCase{"de_DE", Axis::Z, "-20", -15},
                                           TiltCase{"de_DE", Axis::Y, "7,5", 8},
                                           TiltCase{"de_DE", Axis::Y, "-7,5", -8},
                                           TiltCase{"de_DE", Axis::X, "12,5", 13},
                                           TiltCase{"de_DE", Axis::X, "zwölf", std::nullopt}),
                         [](const ::testing::TestParamInfo<TiltCase> &c) {
                             return kestio::test::numberedCaseName(c.index,
                                                                   std::string(c.param.locale) + " "
                                                                       + c.param.text);
                         });

TEST_F(StudioEditTest, AReplacedDraftIsNeverCommitted)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    model->updateRotationDraft(QStringLiteral("1"), Axis::X, zoom);
    const Uuid first = model->rotationDraft()->id;
    model->updateRotationDraft(QStringLiteral("12"), Axis::X, zoom);
    const StudioModel::RotationDraft second = *model->rotationDraft();
    model->commitRotationDraft(first, true);
    EXPECT_EQ(model->rotationDraft(), second);
    EXPECT_TRUE(model->selectedZoom()->rotation().isFront());
}

TEST_F(StudioEditTest, TypingAnotherAxisAppliesThePendingOneFirst)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    model->updateRotationDraft(QStringLiteral("10"), Axis::X, zoom);
    model->updateRotationDraft(QStringLiteral("5"), Axis::Y, zoom);
    EXPECT_EQ(model->selectedZoom()->rotation(), ZoomRotation(10, 0, 0));
    ASSERT_TRUE(model->rotationDraft());
    EXPECT_EQ(model->rotationDraft()->axis, Axis::Y);
    EXPECT_EQ(model->rotationDraft()->text, QStringLiteral("5"));
}

TEST_F(StudioEditTest, ADraftForAnotherZoomIsRefused)
{
    openReady(10);
    selectedNewZoom();
    model->updateRotationDraft(QStringLiteral("10"), Axis::X, Uuid::random());
    EXPECT_FALSE(model->rotationDraft());
}

TEST_F(StudioEditTest, SelectingCommitsAPendingTiltAsItsOwnStep)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    const std::size_t steps = probe->undoCount();
    model->updateRotationDraft(QStringLiteral("10"), Axis::X, zoom);
    model->selectFootage(TimeRange{5, 6});
    EXPECT_EQ(probe->undoCount(), steps + 1);
    EXPECT_EQ(model->editorSelection(), EditorSelection(FootageSelection{{5, 6}}));
    EXPECT_TRUE(model->segment(ZoomSelection{zoom}));
}

TEST_F(StudioEditTest, ARevealingCommitMovesThePlayheadInTheSameStep)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    finishRender();
    model->seek(8);
    const std::optional<double> preview = model->timeline()->zoomPreviewTime(zoom, 8);
    ASSERT_TRUE(preview);
    ASSERT_NE(*preview, 8);
    const std::size_t steps = probe->undoCount();
    model->setZoomRotation(ZoomRotation(12, 18, 0), true);
    EXPECT_EQ(probe->undoCount(), steps + 1);
    EXPECT_DOUBLE_EQ(model->playhead(), *preview);
    model->undo();
    EXPECT_DOUBLE_EQ(model->playhead(), 8);
    EXPECT_TRUE(model->selectedZoom()->rotation().isFront());
}

TEST_F(StudioEditTest, AnUnchangedRevealingTiltOnlySeeks)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    auto player = finishRender();
    model->seek(8);
    model->togglePlayback();
    const std::size_t steps = probe->undoCount();
    model->setZoomRotation(ZoomRotation::front(), true);
    EXPECT_EQ(probe->undoCount(), steps);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_DOUBLE_EQ(model->playhead(), *model->timeline()->zoomPreviewTime(zoom, 8));
}

TEST_F(StudioEditTest, UndoDropsTheTypedTiltFirst)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    model->updateRotationDraft(QStringLiteral("10"), Axis::X, zoom);
    probe->setExporting(true);
    model->undo();
    EXPECT_FALSE(model->rotationDraft());
}

// Item edits.

TEST_F(StudioEditTest, AZoomStartedInsideAnotherSelectsItWithoutAStep)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    model->selectTrackItem(NoSelection{});
    const std::size_t steps = probe->undoCount();
    model->createZoom({2, 5});
    EXPECT_EQ(model->selectedZoomID(), zoom);
    EXPECT_EQ(probe->undoCount(), steps);
}

TEST_F(StudioEditTest, DeletingAZoomCommitsNoneEvenWhenItIsGone)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    model->deleteTimelineItem(ZoomSelection{zoom});
    EXPECT_TRUE(model->timeline()->zoomSegments().empty());
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    const std::size_t steps = probe->undoCount();
    model->deleteTimelineItem(ZoomSelection{zoom});
    EXPECT_EQ(probe->undoCount(), steps + 1);
    model->deleteTimelineItem(NoSelection{});
    EXPECT_EQ(probe->undoCount(), steps + 1);
    EXPECT_FALSE(model->segment(ZoomSelection{zoom}));
}

TEST_F(StudioEditTest, SplittingSelectsTheSectionAfterThePoint)
{
    openReady(10);
    model->seek(4);
    ASSERT_TRUE(model->canSplitFootage());
    model->splitFootage();
    EXPECT_EQ(model->editorSelection(), EditorSelection(SpeedSectionSelection{4}));
    EXPECT_EQ(model->timeline()->speedSections().size(), 2U);
    model->seek(10);
    EXPECT_FALSE(model->canSplitFootage());
    const std::size_t steps = probe->undoCount();
    model->splitFootage();
    EXPECT_EQ(probe->undoCount(), steps);
}

struct SpeedCase
{
    const char *name;
    // Split point (none for a single section), the section's source start, the new speed.
    std::optional<double> split;
    double section;
    PlaybackSpeed speed;
    TimeRange selected;
    TimeRange expected;
};

class SpeedSelectionTest : public StudioEditTest, public ::testing::WithParamInterface<SpeedCase>
{};

TEST_P(SpeedSelectionTest, TheFootageSelectionKeepsItsFootage)
{
    const SpeedCase &c = GetParam();
    SCOPED_TRACE(c.name);
    openReady(20);
    if (c.split) {
        model->seek(*c.split);
        model->splitFootage();
    }
    model->selectFootage(c.selected);
    model->setPlaybackSpeed(c.speed, SpeedSection{c.section, PlaybackSpeed::Normal});
    ASSERT_TRUE(std::holds_alternative<FootageSelection>(model->editorSelection()));
    const TimeRange range = std::get<FootageSelection>(model->editorSelection()).range;
    EXPECT_NEAR(range.lower, c.expected.lower, 1e-9);
    EXPECT_NEAR(range.upper, c.expected.upper, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Sections,
    SpeedSelectionTest,
    ::testing::Values(
        SpeedCase{"double", std::nullopt, 0, PlaybackSpeed::Double, {2, 4}, {1, 2}},
        SpeedCase{"half", std::nullopt, 0, PlaybackSpeed::Half, {2, 4}, {4, 8}},
        SpeedCase{"later section", 10, 10, PlaybackSpeed::Double, {12, 14}, {11, 12}},
        SpeedCase{"across sections", 10, 10, PlaybackSpeed::Double, {8, 14}, {8, 12}}),
    kestio::test::ByName());

TEST_F(StudioEditTest, UnchangedValuesCommitNothing)
{
    openReady(10);
    const Uuid zoom = selectedNewZoom();
    model->createSubtitle({5, 7});
    const Uuid subtitle = *model->selectedSubtitleID();
    model->setSubtitleText("hello", subtitle);
    model->selectZoom(zoom);
    const std::size_t steps = probe->undoCount();
    model->setPlaybackSpeed(PlaybackSpeed::Normal, SpeedSection{0, PlaybackSpeed::Normal});
    model->adjustZoom(model->timeline()->zoomScale());
    model->setZoomPosition(model->selectedZoom()->position());
    model->setZoomDepth(model->selectedZoom()->depth());
    model->setSubtitleText("hello  ", subtitle);
    model->updateOriginalAudio(model->timeline()->originalAudio());
    EXPECT_EQ(probe->undoCount(), steps);
    model->adjustZoom(2.75);
    EXPECT_EQ(model->timeline()->zoomScale(), 2.75);
    EXPECT_EQ(probe->undoCount(), steps + 1);
}

TEST_F(StudioEditTest, PickingAZoomCentreNeedsAStillFrame)
{
    openReady(10);
    selectedNewZoom();
    auto player = finishRender();
    model->seek(2);
    EXPECT_FALSE(model->fixZoomCenter({0.5, 0.5}));
    player->completeSeeks();
    settle();
    model->togglePlayback();
    EXPECT_FALSE(model->fixZoomCenter({0.5, 0.5}));
    model->togglePlayback();
    const std::size_t steps = probe->undoCount();
    EXPECT_TRUE(model->fixZoomCenter({0.5, 0.5}));
    EXPECT_FALSE(model->selectedZoom()->position().isFollowCursor());
    EXPECT_EQ(probe->undoCount(), steps + 1);
    // The commit renders again; once that is done the same centre is still a success.
    EXPECT_FALSE(model->fixZoomCenter({0.5, 0.5}));
    finishRender();
    EXPECT_TRUE(model->fixZoomCenter({0.5, 0.5}));
    EXPECT_EQ(probe->undoCount(), steps + 1);
}

// Selection.

TEST_F(StudioEditTest, SelectingASubtitleBringsThePlayheadIntoIt)
{
    openReady(10);
    model->createSubtitle({4, 6});
    const Uuid subtitle = *model->selectedSubtitleID();
    auto player = finishRender();
    model->seek(5);
    model->selectSubtitle(subtitle);
    EXPECT_DOUBLE_EQ(model->playhead(), 5);
    model->seek(6);
    const int pauses = player->pauses;
    model->selectSubtitle(subtitle);
    EXPECT_DOUBLE_EQ(model->playhead(), 4);
    EXPECT_EQ(player->pauses, pauses + 1);
    model->selectSubtitle(std::nullopt);
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_DOUBLE_EQ(model->playhead(), 4);
}

TEST_F(StudioEditTest, SelectingASpeedSectionAtTheEndFindsTheLastOne)
{
    openReady(10);
    model->seek(4);
    model->splitFootage();
    model->selectTrackItem(NoSelection{});
    model->selectSpeedSection(10);
    EXPECT_EQ(model->editorSelection(), EditorSelection(SpeedSectionSelection{4}));
    EXPECT_DOUBLE_EQ(model->playhead(), 10);
    model->selectSpeedSection(1);
    EXPECT_EQ(model->editorSelection(), EditorSelection(SpeedSectionSelection{0}));
    EXPECT_TRUE(model->segment(SpeedSectionSelection{0}));
    EXPECT_FALSE(model->segment(SpeedSectionSelection{1}));
}

TEST_F(StudioEditTest, AnEmptyFootageRangeSelectsNothing)
{
    openReady(10);
    model->selectFootage(TimeRange{3, 3});
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    model->selectFootage(std::nullopt);
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
}

TEST_F(StudioEditTest, ABuiltTakeOpensWithItsEvidence)
{
    openTake(TakeBuilder::rich(6));
    ASSERT_TRUE(model->take().has_value());
    EXPECT_EQ(model->take()->duration, 6);
    EXPECT_EQ(model->take()->cues.size(), 2U);
    EXPECT_TRUE(model->take()->hasBrowserViewport());
    EXPECT_FALSE(model->take()->url.empty());
}

} // namespace
} // namespace kestio::test
