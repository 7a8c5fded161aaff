#include "KitTesting.h"

#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace kestio {
namespace {

using StudioScrollViewTest = test::KitTest;

TEST(ScrollThumbMetricsTest, LengthAndOffsetFollowTheContent)
{
    struct Case
    {
        double container;
        double content;
        double offset;
        std::optional<ScrollThumbMetrics> expected;
    };
    const Case cases[] = {
        {300, 3000, 0, ScrollThumbMetrics{29.6, 0}},
        {300, 3000, 2700, ScrollThumbMetrics{29.6, 266.4}},
        {300, 3000, 1350, ScrollThumbMetrics{29.6, 133.2}},
        // Never shorter than 28.
        {300, 10000, 0, ScrollThumbMetrics{28, 0}},
        {300, 10000, 9700, ScrollThumbMetrics{28, 268}},
        // Nothing to scroll: no thumb.
        {300, 300.5, 0, std::nullopt},
        {300, 300, 0, std::nullopt},
        {300, 100, 0, std::nullopt},
        // One pixel to scroll: a thumb of almost the whole track.
        {300, 301, 0, ScrollThumbMetrics{300.0 * 296 / 301, 0}},
        // An offset past either end keeps the thumb at that end.
        {300, 3000, -40, ScrollThumbMetrics{29.6, 0}},
        {300, 3000, 2900, ScrollThumbMetrics{29.6, 266.4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.container << "/" << c.content << " at " << c.offset);
        const auto metrics = ScrollThumbMetrics::of(c.container, c.content, c.offset);
        ASSERT_EQ(metrics.has_value(), c.expected.has_value());
        if (metrics) {
            EXPECT_NEAR(metrics->thumbLength, c.expected->thumbLength, 1e-9);
            EXPECT_NEAR(metrics->thumbOffset, c.expected->thumbOffset, 1e-9);
            EXPECT_GE(metrics->thumbLength, 28);
        }
    }
}

TEST(ScrollThumbMetricsTest, ADragMovesInProportionAndClampsAtBothEnds)
{
    struct Case
    {
        double start;
        double translation;
        std::optional<double> target;
    };
    // 300 over 3000: the thumb's free track is 296 − 29.6 = 266.4 for 2700 of content.
    const Case cases[] = {
        {0, 0, 0.0},
        {0, 133.2, 1350.0},
        {1350, 133.2, 2700.0},
        {0, 10000, 2700.0},
        {2700, -10000, 0.0},
        {100, -1, 100 - 2700 / 266.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " by " << c.translation);
        const auto target = ScrollThumbMetrics::dragTarget(c.start, c.translation, 300, 3000);
        ASSERT_TRUE(target.has_value());
        EXPECT_NEAR(*target, *c.target, 1e-9);
    }
    // A thumb that fills its track cannot move; nothing to scroll, no drag.
    EXPECT_EQ(ScrollThumbMetrics::dragTarget(0, 10, 30, 31), std::nullopt);
    EXPECT_EQ(ScrollThumbMetrics::dragTarget(0, 10, 300, 300), std::nullopt);
}

QWidget *column(QSize size)
{
    auto *content = new QWidget;
    content->setMinimumSize(size);
    return content;
}

// A shown scroll view of `viewSize` over fixed content of `contentSize`.
std::unique_ptr<StudioScrollView> shownView(Qt::Orientation axis, QSize contentSize, QSize viewSize)
{
    auto view = std::make_unique<StudioScrollView>(axis);
    view->setWidget(column(contentSize));
    view->resize(viewSize);
    EXPECT_TRUE(test::showAndWait(view.get(), viewSize));
    QApplication::processEvents();
    return view;
}

TEST_F(StudioScrollViewTest, TheThumbSitsOnTheTrailingEdgeAndFadesInWhileHovered)
{
    const auto shown = shownView(Qt::Vertical, {200, 3000}, {200, 300});
    StudioScrollView &view = *shown;

    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    StudioScrollbarThumb *thumb = view.thumb();
    ASSERT_TRUE(thumb->isVisible());
    EXPECT_EQ(thumb->geometry(), QRect(200 - 2 - 5, 2, 5, 30));
    EXPECT_EQ(thumb->opacity(), 0.0);

    QTest::mouseMove(view.viewport(), QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hovered(); }));
    // The fade is the animation's own clock, driven to its end.
    QVariantAnimation *fade = view.fade();
    EXPECT_EQ(fade->duration(), 150);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::OutCubic);
    fade->setCurrentTime(75);
    EXPECT_GT(thumb->opacity(), 0.5);
    EXPECT_LT(thumb->opacity(), 1.0);
    fade->setCurrentTime(150);
    EXPECT_EQ(thumb->opacity(), 1.0);

    // Scrolled by keys or code, the thumb moves to the end of the track.
    view.verticalScrollBar()->setValue(2700);
    QApplication::processEvents();
    EXPECT_EQ(thumb->geometry(), QRect(193, 2 + 266, 5, 30));
    const QRectF capsule = thumb->capsule().translated(QPointF(thumb->pos()));
    EXPECT_NEAR(capsule.top(), 2 + 266.4, 1e-9);
    EXPECT_NEAR(capsule.height(), 29.6, 1e-9);
    EXPECT_EQ(capsule.width(), 5);
}

TEST_F(StudioScrollViewTest, AHorizontalThumbRunsAlongTheBottomEdge)
{
    const auto shown = shownView(Qt::Horizontal, {3000, 100}, {300, 120});
    StudioScrollView &view = *shown;
    EXPECT_EQ(view.thumb()->geometry(), QRect(2, 120 - 2 - 5, 30, 5));
    view.scrollTo(2700);
    QApplication::processEvents();
    EXPECT_EQ(view.contentOffset(), 2700);
    EXPECT_EQ(view.thumb()->geometry(), QRect(2 + 266, 113, 30, 5));
}

TEST_F(StudioScrollViewTest, DraggingTheThumbPastEitherEndScrollsToThatEndAndNoFurther)
{
    const auto shown = shownView(Qt::Vertical, {200, 3000}, {200, 300});
    StudioScrollView &view = *shown;
    StudioScrollbarThumb *thumb = view.thumb();
    // The thumb moves under the pointer: every event is aimed at a point of the screen.
    const auto moveTo = [thumb](QPoint global) {
        QTest::mouseMove(thumb, thumb->mapFromGlobal(global));
    };

    const QPoint grip = thumb->mapToGlobal(QPoint(2, 10));
    QTest::mousePress(thumb, Qt::LeftButton, {}, QPoint(2, 10));
    moveTo(grip + QPoint(0, 133));
    EXPECT_NEAR(view.contentOffset(), 1348, 1);
    // The drag keeps its start: the content follows the pointer's whole travel.
    moveTo(grip + QPoint(0, 2000));
    EXPECT_EQ(view.contentOffset(), 2700);
    EXPECT_EQ(view.target(), 2700);
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, thumb->mapFromGlobal(grip + QPoint(0, 2000)));
    EXPECT_EQ(view.target(), std::nullopt);

    const QPoint end = thumb->mapToGlobal(QPoint(2, 10));
    QTest::mousePress(thumb, Qt::LeftButton, {}, QPoint(2, 10));
    moveTo(end - QPoint(0, 100));
    EXPECT_NEAR(view.contentOffset(), 2700 - 100 * 2700 / 266.4, 1);
    moveTo(end - QPoint(0, 5000));
    EXPECT_EQ(view.contentOffset(), 0);
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, thumb->mapFromGlobal(end - QPoint(0, 5000)));
}

TEST_F(StudioScrollViewTest, AProgrammaticTargetIsKeptWhenTheContentGrowsUntilADragEnds)
{
    StudioScrollView view(Qt::Vertical);
    QWidget *content = column({200, 1000});
    view.setWidget(content);
    view.resize(200, 300);
    ASSERT_TRUE(test::showAndWait(&view, QSize(200, 300)));
    view.scrollTo(1500);
    QApplication::processEvents();
    EXPECT_EQ(view.contentOffset(), 700);
    content->setMinimumSize(200, 3000);
    QTest::qWait(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.contentOffset() == 1500; }));
}

TEST_F(StudioScrollViewTest, TheWheelAndTheKeysStillScrollAndShowNoThumbWithoutThePointer)
{
    const auto shown = shownView(Qt::Vertical, {200, 3000}, {200, 300});
    StudioScrollView &view = *shown;
    QWheelEvent wheel(QPointF(50, 50),
                      view.viewport()->mapToGlobal(QPointF(50, 50)),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view.viewport(), &wheel);
    const double wheeled = view.contentOffset();
    EXPECT_GT(wheeled, 0);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_GT(view.contentOffset(), wheeled);
    for (int page = 0; page < 20; ++page) {
        QTest::keyClick(&view, Qt::Key_PageDown);
    }
    EXPECT_EQ(view.contentOffset(), 2700);
    EXPECT_EQ(view.thumb()->geometry().top(), 2 + 266);
    EXPECT_EQ(view.thumb()->opacity(), 0.0);
}

TEST_F(StudioScrollViewTest, ContentThatFitsShowsNoThumb)
{
    const auto shown = shownView(Qt::Vertical, {200, 100}, {200, 300});
    StudioScrollView &view = *shown;
    EXPECT_FALSE(view.thumb()->isVisible());
    EXPECT_EQ(view.thumb()->metrics(), std::nullopt);
}

} // namespace
} // namespace kestio
