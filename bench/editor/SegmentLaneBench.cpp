// The zoom and subtitle lanes at scale 8 on a private Xvfb, each beside a floor:
// - dragging one of 500 zoom clips, timed per mouse move (the proposal, moving the clip, the
//   footer), beside moving one plain QWidget among 500 siblings of the same sizes in the
//   same window (in the subtitle lane's place); also without the footer's range shown;
// - a full repaint of the lanes area with 300 speed sections, 300 zooms and 300 subtitles,
//   beside a plain QPainter drawing the same rectangles in view (the wells, clips, grips,
//   labels and ruler lines) into an image of the same size.
// Prints the medians and both ratios (goal: at most 1.5 each).

#include "EditorBenchWorld.h"
#include "StudioEditingTesting.h"

#include <KestioPresentation/TimelineTexts.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioTestSupport/XServer.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/SegmentLane.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <BenchSupport.h>

namespace {

constexpr int kDragClips = 500;
constexpr int kPaintItems = 300;
constexpr int kMoves = 400;
constexpr int kRounds = 31;
constexpr QSize kWindow(1168, 210);

using kestio::bench::median;

// The controller in the editor over a take of one second per item.
class Editor final : public kestio::test::EditorFixture
{
public:
    void start(int items, bool sections, bool subtitles)
    {
        SetUp();
        summary = library->add(items);
        auto &edits = library->entries[summary.id].edits;
        if (sections) {
            std::vector<kestio::SpeedSection> all;
            for (int i = 0; i < items; ++i) {
                all.push_back({double(i),
                               kestio::kAllPlaybackSpeeds[std::size_t(i)
                                                          % kestio::kAllPlaybackSpeeds.size()]});
            }
            edits.speedSections = all;
        }
        for (int i = 0; i < items; ++i) {
            edits.zoomSegments.emplace_back(kestio::Uuid::random(),
                                            kestio::TimeRange{i + 0.1, i + 0.6});
            if (subtitles) {
                edits.subtitles.emplace_back(kestio::Uuid::random(),
                                             kestio::TimeRange{i + 0.2, i + 0.9},
                                             "Subtitle");
            }
        }
        openInEditor(summary);
        finishRender();
    }
    void stop() { TearDown(); }
    kestio::StudioModel &studio() { return *model; }

private:
    void TestBody() override {}
};

bool showTimeline(kestio::EditorTimelineView &view)
{
    view.resize(kWindow);
    if (!kestio::test::showAndWait(&view)) {
        std::fprintf(stderr, "segment lanes: the panel did not show\n");
        return false;
    }
    view.setScale(8);
    QApplication::processEvents();
    return true;
}

QList<QWidget *> visibleClips(QWidget *root, const QString &identifier)
{
    QList<QWidget *> shown;
    for (QWidget *clip : root->findChildren<QWidget *>(identifier)) {
        if (clip->isVisible()) {
            shown.push_back(clip);
        }
    }
    return shown;
}

void sendMove(QWidget *target, QPointF global)
{
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent
        move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// Per mouse move: the lane's drag of one of 500 clips, and a plain widget moved among 500.
double dragRatio(kestio::EditorShortcuts &shortcuts)
{
    Editor editor;
    editor.start(kDragClips, false, false);
    double ratio = 0;
    {
        kestio::EditorTimelineView view(editor.studio(), shortcuts);
        if (!showTimeline(view)) {
            std::exit(1);
        }
        const QList<QWidget *> clips = visibleClips(&view, QStringLiteral("editorZoomSegment"));
        if (clips.size() != kDragClips) {
            std::fprintf(stderr,
                         "segment lanes: the lane shows %lld clips, not 500\n",
                         static_cast<long long>(clips.size()));
            std::exit(1);
        }
        // A clip in view, pressed in its middle.
        QWidget *clip = clips[20];
        const QPoint middle(clip->width() / 2, clip->height() / 2);
        const QPointF start = clip->mapToGlobal(QPointF(middle));
        QMouseEvent press(QEvent::MouseButtonPress,
                          QPointF(middle),
                          QPointF(middle),
                          start,
                          Qt::LeftButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(clip, &press);
        QApplication::processEvents();

        // The floor: plain widgets that fill their background, of the same sizes and places,
        // in the same window, in place of the (empty) subtitle lane below.
        QWidget *slot = view.subtitleLane()->parentWidget();
        view.subtitleLane()->hide();
        auto *row = new QWidget(slot);
        row->setGeometry(0, 0, view.zoomLane()->width(), kestio::SegmentLane::kHeight);
        std::vector<QWidget *> siblings;
        for (QWidget *other : clips) {
            auto *sibling = new QWidget(row);
            sibling->setAutoFillBackground(true);
            sibling->setGeometry(other->geometry());
            siblings.push_back(sibling);
        }
        row->show();
        QApplication::processEvents();
        QWidget *moved = siblings[20];
        const QPoint home = moved->pos();

        auto *footer = view.findChild<QWidget *>(QStringLiteral("editor.timeline.footerRange"));
        std::vector<double> lane, bare, floor;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            for (auto *times : {&lane, &bare}) {
                // Without the footer's range: what the lane's own part costs.
                footer->setVisible(times == &lane);
                timer.restart();
                for (int i = 0; i < kMoves; ++i) {
                    sendMove(clip, start + QPointF(i % 2 ? 4 : 0, 0));
                    QApplication::processEvents();
                }
                times->push_back(double(timer.nsecsElapsed()) / kMoves);
            }
            footer->show();
            timer.restart();
            for (int i = 0; i < kMoves; ++i) {
                moved->move(home + QPoint(i % 2 ? 4 : 0, 0));
                QApplication::processEvents();
            }
            floor.push_back(double(timer.nsecsElapsed()) / kMoves);
        }
        if (!view.zoomLane()->draft()) {
            std::fprintf(stderr, "segment lanes: the drag did not run\n");
            std::exit(1);
        }
        ratio = median(lane) / median(floor);
        std::printf("segment lane drag per move: %.1f us, plain widget %.1f us, ratio %.2f "
                    "(goal <= 1.5)\n",
                    median(lane) / 1e3,
                    median(floor) / 1e3,
                    ratio);
        std::printf("  of which without the footer's range: %.1f us, ratio %.2f\n",
                    median(bare) / 1e3,
                    median(bare) / median(floor));
    }
    editor.stop();
    return ratio;
}

struct Shapes
{
    std::vector<QRectF> sections;
    std::vector<QRectF> clips;
    QRectF lanes[2];
    std::vector<kestio::EditorTimelineView::RulerTick> ticks;
};

// The floor: the same shapes drawn with plain QPainter calls.
void referencePaint(QImage &image, const Shapes &shapes)
{
    using namespace kestio;
    image.fill(StudioStyle::panel());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &tick : shapes.ticks) {
        const double length = tick.major ? 6 : 3;
        painter.fillRect(QRectF(std::floor(tick.x), 20 - length, 1, length),
                         StudioStyle::secondaryLabel());
        if (!tick.label.isEmpty()) {
            painter.drawText(QPointF(tick.x + 3, 10), tick.label);
        }
    }
    painter.setPen(QPen(StudioStyle::primary(0.28), 1));
    for (const QRectF &clip : shapes.sections) {
        painter.drawRoundedRect(clip.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.drawText(clip.adjusted(17, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("1×"));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(StudioStyle::well());
    for (const QRectF &lane : shapes.lanes) {
        painter.drawRoundedRect(lane, 4, 4);
    }
    for (const QRectF &clip : shapes.clips) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::primary(0.1));
        painter.drawRoundedRect(clip, 4, 4);
        painter.setPen(QPen(StudioStyle::primary(0.28), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(clip.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::primaryLabel());
        painter.drawRoundedRect(QRectF(clip.left() + 4, clip.top() + 7, 2, 10), 1, 1);
        painter.drawRoundedRect(QRectF(clip.right() - 6, clip.top() + 7, 2, 10), 1, 1);
    }
}

// A full repaint of the lanes with 300 sections, zooms and subtitles, and the floor.
double paintRatio(kestio::EditorShortcuts &shortcuts)
{
    Editor editor;
    editor.start(kPaintItems, true, true);
    double ratio = 0;
    {
        kestio::EditorTimelineView view(editor.studio(), shortcuts);
        if (!showTimeline(view)) {
            std::exit(1);
        }
        QWidget *viewport = view.scrollView()->viewport();
        QWidget *content = view.content();
        Shapes shapes;
        for (const char *name : {"editorZoomSegment", "editorSubtitleSegment"}) {
            const QList<QWidget *> clips = visibleClips(&view, QString::fromLatin1(name));
            if (clips.size() != kPaintItems) {
                std::fprintf(stderr,
                             "segment lanes: %s shows %lld clips, not 300\n",
                             name,
                             static_cast<long long>(clips.size()));
                std::exit(1);
            }
            for (QWidget *clip : clips) {
                shapes.clips.emplace_back(clip->mapTo(content, QPoint()), clip->size());
            }
        }
        for (QWidget *clip : visibleClips(&view, QStringLiteral("editor.footage.section"))) {
            shapes.sections.emplace_back(clip->mapTo(content, QPoint()), clip->size());
        }
        if (shapes.sections.size() != kPaintItems) {
            std::fprintf(stderr, "segment lanes: the footage lane does not show 300 clips\n");
            std::exit(1);
        }
        shapes.lanes[0] =
            QRectF(view.zoomLane()->mapTo(content, QPoint()), view.zoomLane()->size());
        shapes.lanes[1] =
            QRectF(view.subtitleLane()->mapTo(content, QPoint()), view.subtitleLane()->size());
        shapes.ticks =
            kestio::EditorTimelineView::rulerTicks(editor.studio().timeline()->duration(),
                                                   content->width());
        // The floor is given only what is in view, as Qt paints only that.
        const QRectF inView(QPointF(), QSizeF(viewport->size()));
        const auto cull = [&](std::vector<QRectF> &rects) {
            std::erase_if(rects, [&](const QRectF &r) { return !r.intersects(inView); });
        };
        cull(shapes.sections);
        cull(shapes.clips);
        std::erase_if(shapes.ticks, [&](const auto &tick) { return tick.x > inView.right() + 40; });
        QImage reference(viewport->size() * viewport->devicePixelRatio(),
                         QImage::Format_ARGB32_Premultiplied);
        reference.setDevicePixelRatio(viewport->devicePixelRatio());

        QImage rendered = reference.copy();
        std::vector<double> paint, render, floor;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            viewport->repaint();
            paint.push_back(double(timer.nsecsElapsed()));
            timer.restart();
            rendered.fill(kestio::StudioStyle::panel());
            viewport->render(&rendered);
            render.push_back(double(timer.nsecsElapsed()));
            timer.restart();
            referencePaint(reference, shapes);
            floor.push_back(double(timer.nsecsElapsed()));
        }
        // Both paint into an image of the same size; the window's own repaint is shown beside.
        ratio = median(render) / median(floor);
        std::printf("segment lanes full paint: %.3f ms, reference %.3f ms, ratio %.2f "
                    "(goal <= 1.5); repainted on screen %.3f ms\n",
                    median(render) / 1e6,
                    median(floor) / 1e6,
                    ratio,
                    median(paint) / 1e6);
    }
    editor.stop();
    return ratio;
}

} // namespace

int main(int argc, char **argv)
{
    kestio::bench::EditorBenchWorld world("segment lanes", argc, argv);
    kestio::EditorShortcuts &shortcuts = world.shortcuts();
    dragRatio(shortcuts);
    paintRatio(shortcuts);
    return 0;
}
