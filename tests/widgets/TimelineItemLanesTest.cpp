#include "TimelineTesting.h"

#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/SegmentLane.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioTheme.h>

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

// The timeline panel over a 60 s take over 720 pixels, 12 pixels a second, with zooms and
// subtitles set before it opens.
class TimelineItemLanesTest : public TimelineFixture
{
protected:
    void open(double duration,
              std::vector<ZoomSegment> zooms = {},
              std::vector<SubtitleSegment> subtitles = {},
              std::vector<TimeRange> deletions = {})
    {
        openWith(duration, [&](EditDecisions &edits) {
            edits.zoomSegments = std::move(zooms);
            edits.subtitles = std::move(subtitles);
            edits.deletions = std::move(deletions);
        });
    }

    SegmentLane *lane(bool zoom) { return zoom ? view->zoomLane() : view->subtitleLane(); }
    QList<QWidget *> clips(bool zoom)
    {
        QList<QWidget *> shown;
        for (QWidget *clip : findAllByIdentifier(view.get(),
                                                 zoom ? QStringLiteral("editorZoomSegment")
                                                      : QStringLiteral("editorSubtitleSegment"))) {
            if (clip->isVisible()) {
                shown.push_back(clip);
            }
        }
        return shown;
    }
    // Pointer events through the window, as the X server sends them: the pressed widget
    // takes the grab.
    QPoint inWindow(int x) { return pressedLane->mapTo(view.get(), QPoint(x, 12)); }
    void press(SegmentLane *row, int x)
    {
        pressedLane = row;
        QTest::mousePress(view->windowHandle(), Qt::LeftButton, {}, inWindow(x));
    }
    void moveTo(int x) { QTest::mouseMove(view->windowHandle(), inWindow(x)); }
    void releaseAt(int x)
    {
        QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, {}, inWindow(x));
        player->completeSeeks();
        settle();
    }
    void drag(SegmentLane *row, int from, int to)
    {
        press(row, from);
        moveTo((from + to) / 2);
        releaseAt(to);
    }

    std::optional<TimeRange> onlyZoomRange()
    {
        const auto &zooms = model->timeline()->zoomSegments();
        if (zooms.size() != 1) {
            return std::nullopt;
        }
        return model->timeline()->outputRange(zooms.front());
    }

    SegmentLane *pressedLane = nullptr;
};

void expectRange(const std::optional<TimeRange> &range, TimeRange expected)
{
    ASSERT_TRUE(range);
    EXPECT_NEAR(range->lower, expected.lower, 1e-5);
    EXPECT_NEAR(range->upper, expected.upper, 1e-5);
}

TEST_F(TimelineItemLanesTest, AZoomIsCreatedMovedAndTrimmedByDraggingAndEachStepUndoes)
{
    open(60);
    show();
    struct Step
    {
        const char *name;
        int from;
        int to;
        TimeRange range;
    };
    // The clip of 10…20 s stands at 120…240; its edge zones are 8 pixels.
    const Step steps[] = {
        {"create", 120, 240, {10, 20}},
        {"move", 180, 204, {12, 22}},
        {"leading", 146, 170, {14, 22}},
        {"trailing", 262, 238, {14, 20}},
    };
    std::vector<std::size_t> undoCounts;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        undoCounts.push_back(probe->undoCount());
        drag(view->zoomLane(), step.from, step.to);
        expectRange(onlyZoomRange(), step.range);
        EXPECT_EQ(probe->undoCount(), undoCounts.back() + 1);
        const auto &zoom = model->timeline()->zoomSegments().front();
        EXPECT_EQ(model->selectedZoomID(), zoom.id());
        ASSERT_EQ(clips(true).size(), 1);
        EXPECT_EQ(clips(true).front()->geometry(),
                  QRect(int(step.range.lower * 12), 1, int(step.range.length() * 12), 23));
        EXPECT_TRUE(view->footerText().contains(QStringLiteral("0:")));
    }
    for (int i = int(std::size(steps)) - 1; i > 0; --i) {
        SCOPED_TRACE(steps[i].name);
        model->undo();
        settle();
        expectRange(onlyZoomRange(), steps[i - 1].range);
        EXPECT_EQ(clips(true).front()->geometry().left(), int(steps[i - 1].range.lower * 12));
    }
    model->undo();
    settle();
    EXPECT_TRUE(model->timeline()->zoomSegments().empty());
    EXPECT_TRUE(clips(true).empty());
    EXPECT_EQ(probe->undoCount(), undoCounts.front());
}

TEST_F(TimelineItemLanesTest, ClickingAClipSelectsItWithoutAnUndoStep)
{
    const Uuid zoom = Uuid::random();
    const Uuid subtitle = Uuid::random();
    open(60, {ZoomSegment(zoom, {10, 20})}, {SubtitleSegment(subtitle, {30, 40}, "Hello")});
    show();
    model->seek(5);
    player->completeSeeks();
    settle();
    const std::size_t steps = probe->undoCount();
    struct Case
    {
        bool zoom;
        int from;
        int to;
        double playhead;
    };
    // A zoom's selection leaves the playhead; a subtitle's brings it into the subtitle.
    const Case cases[] = {{true, 180, 181, 5}, {false, 420, 421, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        drag(lane(c.zoom), c.from, c.to);
        EXPECT_EQ(model->editorSelection(),
                  c.zoom ? EditorSelection(ZoomSelection{zoom})
                         : EditorSelection(SubtitleSelection{subtitle}));
        EXPECT_NEAR(model->playhead(), c.playhead, 1e-6);
        EXPECT_EQ(probe->undoCount(), steps);
        EXPECT_TRUE(clips(c.zoom).front()->property("selected").toBool());
    }
    // A click on empty space clears the selection.
    drag(view->subtitleLane(), 600, 601);
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_EQ(probe->undoCount(), steps);
}

TEST_F(TimelineItemLanesTest, ADragStartingInsideAZoomSelectsItWithoutAnUndoStep)
{
    // The zoom ends at 13.04 s, x = 156.48: the clip ends at pixel 156, whose lane space
    // lies at 13 s, still inside the zoom.
    const Uuid zoom = Uuid::random();
    open(60, {ZoomSegment(zoom, {10, 13.04})});
    show();
    ASSERT_EQ(view->zoomLane()->childAt(156, 12), nullptr);
    const std::size_t steps = probe->undoCount();
    drag(view->zoomLane(), 156, 200);
    EXPECT_EQ(model->editorSelection(), EditorSelection(ZoomSelection{zoom}));
    EXPECT_EQ(model->timeline()->zoomSegments().size(), 1);
    EXPECT_EQ(probe->undoCount(), steps);
}

TEST_F(TimelineItemLanesTest, ADragFirstCommitsATypedAngleAndPausesPlayback)
{
    const Uuid zoom = Uuid::random();
    open(60, {ZoomSegment(zoom, {10, 20})});
    show();
    model->selectZoom(zoom);
    model->updateRotationDraft(QStringLiteral("12"), ZoomRotation::Axis::X, zoom);
    model->togglePlayback();
    settle();
    ASSERT_TRUE(model->isPlaying());
    const int pauses = player->pauses;
    press(view->subtitleLane(), 300);
    // The press is the drag's first change: the tilt is in the timeline, the preview paused.
    EXPECT_FALSE(model->rotationDraft());
    EXPECT_EQ(model->timeline()->zoomSegments().front().rotation().x(), 12);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_GT(player->pauses, pauses);
    EXPECT_TRUE(view->focused());
    releaseAt(400);
    ASSERT_EQ(model->timeline()->subtitles().size(), 1);
    expectRange(model->timeline()->outputRange(model->timeline()->subtitles().front()),
                {25, 33.333333});
}

TEST_F(TimelineItemLanesTest, EscapeAbandonsALaneDrag)
{
    open(60);
    show();
    const std::size_t steps = probe->undoCount();
    press(view->zoomLane(), 120);
    moveTo(200);
    ASSERT_TRUE(view->zoomDraft());
    EXPECT_EQ(view->footerText(), QStringLiteral("0:10.00 – 0:16.67"));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(view->cancelled());
    EXPECT_FALSE(view->zoomDraft());
    EXPECT_FALSE(view->zoomLane()->draft());
    moveTo(240);
    EXPECT_FALSE(view->zoomLane()->draft());
    releaseAt(240);
    EXPECT_FALSE(view->cancelled());
    EXPECT_TRUE(model->timeline()->zoomSegments().empty());
    EXPECT_EQ(probe->undoCount(), steps);
    // The next drag works.
    drag(view->zoomLane(), 120, 240);
    expectRange(onlyZoomRange(), {10, 20});
}

TEST_F(TimelineItemLanesTest, ItemsInDeletedFootageHaveNoClip)
{
    // 40 s with 30…40 deleted: 30 s of output over 720 pixels.
    open(40,
         {ZoomSegment(Uuid::random(), {5, 10}), ZoomSegment(Uuid::random(), {32, 38})},
         {SubtitleSegment(Uuid::random(), {31, 39}, "gone"),
          SubtitleSegment(Uuid::random(), {1, 2}, "")},
         {{30, 40}});
    show();
    ASSERT_EQ(clips(true).size(), 1);
    EXPECT_EQ(clips(true).front()->geometry(), QRect(120, 1, 120, 23));
    ASSERT_EQ(clips(false).size(), 1);
    EXPECT_EQ(clips(false).front()->geometry(), QRect(24, 1, 24, 23));
    // Deleting the footage of the remaining zoom takes its clip too.
    model->deleteTimelineItem(FootageSelection{{4, 11}});
    settle();
    EXPECT_TRUE(clips(true).empty());
}

TEST_F(TimelineItemLanesTest, SubtitleClipsAreTitledOnOneLine)
{
    open(60,
         {ZoomSegment(Uuid::random(), {1, 2})},
         {SubtitleSegment(Uuid::random(), {1, 2}, ""),
          SubtitleSegment(Uuid::random(), {3, 4}, "第一行\n第二行")});
    show();
    const auto titles = [](const SegmentLaneModel &track) {
        std::vector<QString> all;
        for (const SegmentLaneItem &item : track.segments()) {
            all.push_back(item.title);
        }
        return all;
    };
    EXPECT_EQ(titles(view->subtitleTrack()),
              (std::vector<QString>{QStringLiteral("空字幕"), QStringLiteral("第一行 第二行")}));
    EXPECT_EQ(titles(view->zoomTrack()), (std::vector<QString>{QStringLiteral("缩放")}));
}

TEST_F(TimelineItemLanesTest, LanesWithManyClipsLookRight)
{
    std::vector<ZoomSegment> zooms;
    std::vector<SubtitleSegment> subtitles;
    const char *texts[] = {"",
                           "Open the settings",
                           "第二行\nline",
                           "A very long subtitle that cuts"};
    double t = 0.5;
    for (int i = 0; i < 24; ++i) {
        const double length = 0.4 + (i % 6) * 0.5;
        zooms.emplace_back(Uuid::random(), TimeRange{t, t + length});
        subtitles.emplace_back(Uuid::random(), TimeRange{t + 0.2, t + 0.2 + length}, texts[i % 4]);
        t += length + 0.3;
    }
    open(60, zooms, subtitles);
    model->selectZoom(zooms[3].id());
    show(720);
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        settle();
        for (const double scale : {1.0, 8.0}) {
            view->setScale(scale);
            settle();
            auto *lanes = findByIdentifier(view.get(), QStringLiteral("editor.timeline.lanes"));
            for (const qreal ratio : {1.0, 2.0}) {
                const QImage image = renderedAt(lanes, ratio);
                saveArtifact(image,
                             QStringLiteral("timeline-item-lanes-%1x-%2-@%3")
                                 .arg(int(scale))
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(int(ratio)));
                EXPECT_FALSE(image.isNull());
            }
        }
    }
    EXPECT_EQ(clips(true).size(), 24);
    EXPECT_EQ(clips(false).size(), 24);
}

} // namespace
} // namespace kestio::test
