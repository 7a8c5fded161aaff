#include "TimelineTesting.h"

#include <KestioPresentation/TimelineTexts.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QAccessible>
#include <QLocale>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

// The timeline panel over a take whose speed sections and deletions are set before it
// opens.
class EditorTimelineViewTest : public TimelineFixture
{
protected:
    // A take of `duration` source seconds with these sections and deletions, its preview
    // ready.
    void openCut(double duration,
                 std::vector<SpeedSection> sections = {},
                 std::vector<TimeRange> deletions = {})
    {
        openWith(duration, [&](EditDecisions &edits) {
            if (!sections.empty()) {
                edits.speedSections = sections;
            }
            edits.deletions = deletions;
        });
    }

    // 10 s at 1×, 10 s at 2×, 10 s at 0.5× and a last section wholly deleted: the clips
    // [0, 10), [10, 15) and [15, 35).
    void openFourSections()
    {
        openCut(40,
                {{0, PlaybackSpeed::Normal},
                 {10, PlaybackSpeed::Double},
                 {20, PlaybackSpeed::Half},
                 {30, PlaybackSpeed::Quadruple}},
                {{30, 40}});
    }

    QWidget *lane() { return findByIdentifier(view.get(), QStringLiteral("editorSourceLane")); }
    QWidget *ruler() { return findByIdentifier(view.get(), QStringLiteral("editorTimeRuler")); }
    QList<QWidget *> clips()
    {
        return findAllByIdentifier(view.get(), QStringLiteral("editor.footage.section"));
    }
    QToolButton *button(const char *name)
    {
        return findByIdentifier<QToolButton>(view.get(), QString::fromLatin1(name));
    }

    // A press, moves through `path` and a release on the lane, at its vertical middle.
    void dragLane(std::vector<double> path)
    {
        QWidget *target = lane();
        const int y = target->height() / 2;
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(int(path.front()), y));
        for (std::size_t i = 1; i + 1 < path.size(); ++i) {
            QTest::mouseMove(target, QPoint(int(path[i]), y));
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(int(path.back()), y));
        player->completeSeeks();
        settle();
    }

    double duration() const { return model->timeline()->duration(); }
};

TEST_F(EditorTimelineViewTest, ContentWidthFollowsTheLanesAreaAndTheScale)
{
    openCut(60);
    struct Case
    {
        int lanesArea;
        double scale;
        double contentWidth;
    };
    const Case cases[] = {
        {60, 1, 1},
        {60, 8, 8},
        {788, 1, 720},
        {788, 8, 5760},
    };
    show();
    auto *lanes = findByIdentifier(view.get(), QStringLiteral("editor.timeline.lanes"));
    ASSERT_TRUE(lanes);
    for (const Case &c : cases) {
        lanes->resize(c.lanesArea, lanes->height());
        view->setScale(c.scale);
        EXPECT_DOUBLE_EQ(view->contentWidth(), c.contentWidth) << c.lanesArea << " " << c.scale;
        EXPECT_EQ(view->content()->width(), int(c.contentWidth));
    }
    // At scale 1 the rows are exactly as wide as the visible area.
    lanes->resize(788, lanes->height());
    view->setScale(1);
    settle();
    EXPECT_EQ(view->content()->width(), view->scrollView()->viewport()->width());
}

TEST_F(EditorTimelineViewTest, PlayheadClampsIntoTheContent)
{
    struct Case
    {
        double position;
        int line;
        int head;
    };
    const Case cases[] = {
        {-5, 0, 0},
        {0, 0, 0},
        {2, 2, 0},
        {360, 360, 356},
        {720, 719, 712},
        {800, 719, 712},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EditorTimelineView::lineX(c.position, 720), c.line) << c.position;
        EXPECT_EQ(EditorTimelineView::headX(c.position, 720), c.head) << c.position;
    }
    openCut(60);
    show();
    model->seek(60);
    player->completeSeeks();
    settle();
    const QRect marker = view->playheadMarker()->geometry();
    // The head at cw − 8 (nine pixels wide), the line at cw − 1.
    EXPECT_EQ(marker.left(), 712);
    EXPECT_EQ(marker.right(), 720);
}

TEST_F(EditorTimelineViewTest, RulerTicksAndLabels)
{
    struct Case
    {
        double duration;
        double width;
        std::size_t ticks;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {60, 720, 31, {"0:00", "0:10", "0:20", "0:30", "0:40", "0:50"}},
        // d/(M/5) just below a whole number leaves the last tick out.
        {59.999, 720, 30, {"0:00", "0:10", "0:20", "0:30", "0:40", "0:50"}},
        {3, 720, 31, {"0:00.00", "0:00.50", "0:01.00", "0:01.50", "0:02.00", "0:02.50"}},
        {0, 720, 0, {}},
    };
    for (const Case &c : cases) {
        const auto ticks = EditorTimelineView::rulerTicks(c.duration, c.width);
        EXPECT_EQ(ticks.size(), c.ticks) << c.duration;
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].major, i % 5 == 0) << c.duration << " " << i;
            if (!ticks[i].label.isEmpty()) {
                labels.push_back(ticks[i].label.toStdString());
            }
        }
        EXPECT_EQ(labels, c.labels) << c.duration;
    }
    // 8× gives a finer step.
    const auto wide = EditorTimelineView::rulerTicks(60, 5760);
    ASSERT_GE(wide.size(), 2U);
    EXPECT_LT(wide[1].time, 2.0);
}

TEST_F(EditorTimelineViewTest, RulerScrubsWhereItIsDragged)
{
    openCut(60);
    show();
    QTest::mousePress(ruler(), Qt::LeftButton, {}, QPoint(360, 10));
    QTest::mouseMove(ruler(), QPoint(180, 10));
    player->completeSeeks();
    settle();
    EXPECT_NEAR(model->playhead(), 15, 1e-9);
    EXPECT_TRUE(view->focused());
    QTest::mouseRelease(ruler(), Qt::LeftButton, {}, QPoint(540, 10));
    player->completeSeeks();
    settle();
    EXPECT_NEAR(model->playhead(), 45, 1e-9);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(ruler());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("时间标尺"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("0:45.00"));
}

TEST_F(EditorTimelineViewTest, FooterScaleRoundsHalfAwayFromZero)
{
    const std::pair<double, const char *> cases[] = {{1.49, "1×"},
                                                     {1.5, "2×"},
                                                     {2.49, "2×"},
                                                     {8, "8×"}};
    for (const auto &[scale, shown] : cases) {
        EXPECT_EQ(EditorTimelineView::scaleText(scale), QString::fromUtf8(shown)) << scale;
    }
}

TEST_F(EditorTimelineViewTest, FooterShowsTheFirstDraftThenTheSelection)
{
    openFourSections();
    show();
    EXPECT_EQ(view->footerText(), QStringLiteral("点选素材片段可调速，拖动可选择画面"));
    model->selectFootage(TimeRange{1, 2});
    settle();
    EXPECT_EQ(view->footerText(), QStringLiteral("0:01.00 – 0:02.00"));
    view->setFootageDraft(TimeRange{3, 4});
    EXPECT_EQ(view->footerText(), QStringLiteral("0:03.00 – 0:04.00"));
    view->setZoomDraft(TimeRange{5, 6});
    EXPECT_EQ(view->footerText(), QStringLiteral("0:05.00 – 0:06.00"));
    view->setSubtitleDraft(TimeRange{7, 8.255});
    EXPECT_EQ(view->footerText(), QStringLiteral("0:07.00 – 0:08.26"));
    view->cancelDrafts();
    EXPECT_TRUE(view->cancelled());
    EXPECT_EQ(view->footerText(), QStringLiteral("0:01.00 – 0:02.00"));
    // A speed section's whole output range.
    model->selectSpeedSection(12);
    settle();
    EXPECT_EQ(view->footerText(), QStringLiteral("0:10.00 – 0:15.00"));
}

TEST_F(EditorTimelineViewTest, FootageLaneHasAClipPerSectionWithOutput)
{
    openFourSections();
    show(700);
    ASSERT_DOUBLE_EQ(duration(), 35);
    const QList<QWidget *> shown = clips();
    ASSERT_EQ(shown.size(), 3);
    std::vector<int> lefts;
    for (QWidget *clip : shown) {
        lefts.push_back(clip->x());
        EXPECT_TRUE(clip->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(clip->accessibleName(), QStringLiteral("素材片段"));
    }
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<int>{0, 200, 300}));

    // Each clip reads its span and speed, and pressing it selects its section.
    for (QWidget *clip : shown) {
        if (clip->x() != 200) {
            continue;
        }
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(clip);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("0:10.00 – 0:15.00, 2×"));
        QAccessibleActionInterface *actions = element->actionInterface();
        ASSERT_TRUE(actions);
        actions->doAction(QAccessibleActionInterface::pressAction());
        player->completeSeeks();
        settle();
        EXPECT_EQ(model->editorSelection(), EditorSelection(SpeedSectionSelection{10}));
        EXPECT_NEAR(model->playhead(), 10, 1e-9);
        // The selection drew the clips again.
        break;
    }
}

TEST_F(EditorTimelineViewTest, FootageLaneDragSelectsARangeOrASection)
{
    openFourSections();
    // 20 px per second.
    show(700);
    struct Case
    {
        const char *name;
        std::vector<double> path;
        // A footage range between these x, else the section starting here, else nothing.
        std::optional<std::pair<double, double>> range;
        std::optional<double> section;
    };
    const Case cases[] = {
        {"a 2 px click selects the section", {250, 252}, std::nullopt, 10},
        {"3 px selects a range", {100, 103}, std::pair{100.0, 103.0}, std::nullopt},
        {"right to left gives the same range", {140, 100}, std::pair{100.0, 140.0}, std::nullopt},
        {"back within 3 px is a click", {400, 500, 401}, std::nullopt, 20},
        {"beyond the end selects nothing", {700, 720}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        model->selectFootage(TimeRange{0, 1});
        settle();
        dragLane(c.path);
        const EditorSelection &selection = model->editorSelection();
        if (c.range) {
            const auto *footage = std::get_if<FootageSelection>(&selection);
            ASSERT_TRUE(footage) << c.name;
            EXPECT_NEAR(footage->range.lower, c.range->first / 20, 1e-9) << c.name;
            EXPECT_NEAR(footage->range.upper, c.range->second / 20, 1e-9) << c.name;
        } else if (c.section) {
            EXPECT_EQ(selection, EditorSelection(SpeedSectionSelection{*c.section})) << c.name;
            // The click also moves the playhead to where it landed.
            EXPECT_NEAR(model->playhead(), c.path.back() / 20, 1e-9) << c.name;
        } else {
            EXPECT_EQ(selection, EditorSelection(NoSelection{})) << c.name;
        }
        EXPECT_FALSE(view->footageDraft()) << c.name;
    }
}

TEST_F(EditorTimelineViewTest, EscapeMidDragCancelsItAndTheNextDragWorks)
{
    openFourSections();
    show(700);
    QWidget *target = lane();
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseMove(target, QPoint(200, 12));
    ASSERT_TRUE(view->footageDraft());
    EXPECT_TRUE(view->focused());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->footageDraft());
    EXPECT_TRUE(view->cancelled());
    QTest::mouseMove(target, QPoint(300, 12));
    EXPECT_FALSE(view->footageDraft());
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(300, 12));
    settle();
    EXPECT_EQ(model->editorSelection(), EditorSelection(NoSelection{}));
    EXPECT_FALSE(view->cancelled());

    dragLane({100, 200});
    const auto *footage = std::get_if<FootageSelection>(&model->editorSelection());
    ASSERT_TRUE(footage);
    EXPECT_NEAR(footage->range.lower, 5, 1e-9);
    EXPECT_NEAR(footage->range.upper, 10, 1e-9);
    // Without a draft Escape does nothing.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->cancelled());
}

TEST_F(EditorTimelineViewTest, ClipLabelNeedsMoreThan58Pixels)
{
    // The first clip is an eighth of the content.
    openCut(64, {{0, PlaybackSpeed::Normal}, {8, PlaybackSpeed::Normal}});
    struct Case
    {
        int contentWidth;
        bool labelled;
    };
    for (const Case c : {Case{464, false}, Case{468, true}}) {
        show(c.contentWidth);
        bool seen = false;
        for (QWidget *clip : clips()) {
            if (clip->x() == 0) {
                seen = true;
                EXPECT_EQ(clip->property("showsLabel").toBool(), c.labelled) << c.contentWidth;
            }
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(EditorTimelineViewTest, SelectedClipIsFilledAndFramedInTheAccent)
{
    openFourSections();
    show(700);
    model->selectSpeedSection(12);
    settle();
    const QImage image = grabbed(lane());
    const QColor accent = StudioStyle::accent();
    // The border, 2 px inside the clip's left edge at x = 200.
    EXPECT_TRUE(sameColour(pixelAt(image, {200.5, 12}), accent, 12))
        << pixelAt(image, {200.5, 12}).name().toStdString();
    // The fill: the accent at 0.24 over the lane.
    const QColor inside = pixelAt(image, {250, 12});
    const QColor outside = pixelAt(image, {100, 12});
    EXPECT_FALSE(sameColour(inside, outside, 3));
    EXPECT_LT(std::abs(inside.blue() - accent.blue()), std::abs(outside.blue() - accent.blue()));
}

TEST_F(EditorTimelineViewTest, SpeedsFollowTheNumberLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(displayRate(PlaybackSpeed::Quarter), QStringLiteral("0,25×"));
    EXPECT_EQ(displayRate(PlaybackSpeed::OneAndAHalf), QStringLiteral("1,5×"));
    EXPECT_EQ(displayRate(PlaybackSpeed::Quadruple), QStringLiteral("4×"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(displayRate(PlaybackSpeed::ThreeQuarters), QStringLiteral("0.75×"));
    QLocale::setDefault(before);
}

TEST_F(EditorTimelineViewTest, PlayheadMoveRepaintsOnlyTheStripsItCrosses)
{
    openCut(60);
    show();
    model->seek(10);
    player->completeSeeks();
    settle();
    const QRect before = view->playheadMarker()->geometry();
    view->resetPaintedRegion();
    model->seek(20);
    player->completeSeeks();
    settle();
    const QRect after = view->playheadMarker()->geometry();
    const QRegion painted = view->paintedRegion();
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_TRUE((painted - QRegion(before) - QRegion(after)).isEmpty())
        << painted.boundingRect().x() << " " << painted.boundingRect().width();
}

TEST_F(EditorTimelineViewTest, HeaderButtonsFollowTheEditState)
{
    openFourSections();
    show(700);
    EXPECT_FALSE(button("editorDeleteSelection")->isEnabled());
    EXPECT_FALSE(button("editorUndo")->isEnabled());
    EXPECT_FALSE(button("editorRedo")->isEnabled());
    EXPECT_EQ(button("editorDeleteSelection")->focusPolicy(), Qt::NoFocus);

    // Split at 5 s selects the new section after the playhead; the footer shows its range.
    model->seek(5);
    player->completeSeeks();
    settle();
    ASSERT_TRUE(button("editor.footage.split")->isEnabled());
    QTest::mouseClick(button("editor.footage.split"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->editorSelection(), EditorSelection(SpeedSectionSelection{5}));
    EXPECT_EQ(view->footerText(), QStringLiteral("0:05.00 – 0:10.00"));
    EXPECT_EQ(clips().size(), 4);
    EXPECT_TRUE(button("editorUndo")->isEnabled());

    // Cutting a range from the lane shortens the movie.
    dragLane({100, 200});
    ASSERT_TRUE(button("editorDeleteSelection")->isEnabled());
    QTest::mouseClick(button("editorDeleteSelection"), Qt::LeftButton);
    settle();
    EXPECT_NEAR(duration(), 30, 1e-9);
    EXPECT_FALSE(button("editorDeleteSelection")->isEnabled());

    QTest::mouseClick(button("editorUndo"), Qt::LeftButton);
    settle();
    EXPECT_NEAR(duration(), 35, 1e-9);
    EXPECT_TRUE(button("editorRedo")->isEnabled());
}

TEST_F(EditorTimelineViewTest, DeleteHelpFollowsTheShortcutStore)
{
    openCut(60);
    show();
    EXPECT_EQ(button("editorDeleteSelection")->toolTip(), QStringLiteral("删除所选（⌫）"));
    ASSERT_TRUE(shortcuts->assign(EditorShortcut{QStringLiteral("d"), EditorShortcut::kCommand},
                                  EditorAction::DeleteSelection));
    EXPECT_EQ(button("editorDeleteSelection")->toolTip(), QStringLiteral("删除所选（Ctrl+D）"));
}

TEST_F(EditorTimelineViewTest, VerticalWheelScrollsAlongTheTimeline)
{
    openCut(60);
    show();
    view->setScale(8);
    settle();
    QWidget *viewport = view->scrollView()->viewport();
    QWheelEvent wheel(QPointF(100, 50),
                      viewport->mapToGlobal(QPointF(100, 50)),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(view->scrollView()->horizontalScrollBar()->value(), 0);
    EXPECT_DOUBLE_EQ(view->scale(), 8);
}

TEST_F(EditorTimelineViewTest, Screenshots)
{
    openFourSections();
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        show(700);
        model->selectSpeedSection(12);
        model->seek(8);
        player->completeSeeks();
        settle();
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveArtifact(renderedAt(view.get(), 1), QStringLiteral("timeline-1x-") + appearance);
        saveArtifact(renderedAt(view.get(), 2), QStringLiteral("timeline-1x-scale2-") + appearance);
        view->setScale(8);
        view->scrollView()->horizontalScrollBar()->setValue(1200);
        settle();
        saveArtifact(renderedAt(view.get(), 1), QStringLiteral("timeline-8x-") + appearance);
        saveArtifact(renderedAt(view.get(), 2), QStringLiteral("timeline-8x-scale2-") + appearance);
    }
}

} // namespace
} // namespace kestio::test
