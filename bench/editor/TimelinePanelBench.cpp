// The timeline panel over a take with 300 speed sections at scale 8, on a private Xvfb: a
// full repaint of the visible lanes, and scrolling the content from start to end by wheel
// steps (each step painted), beside a reference that draws the same 300 rounded
// rectangles, labels and ruler lines with plain QPainter into an image of the same size.
// Prints the medians and both ratios (goal: at most 1.5 each).

#include "EditorBenchSession.h"
#include "StudioEditingTesting.h"

#include <KestioPresentation/TimelineTexts.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <BenchSupport.h>

namespace {

constexpr int kSections = 300;
constexpr int kRounds = 31;
constexpr int kWheelStep = 120;

using kestio::bench::median;

// The controller in the editor over a 300 s take cut into 300 sections.
class Editor final : public kestio::test::EditorFixture
{
public:
    void start()
    {
        SetUp();
        summary = library->add(kSections);
        std::vector<kestio::SpeedSection> sections;
        for (int i = 0; i < kSections; ++i) {
            sections.push_back(
                {double(i),
                 kestio::kAllPlaybackSpeeds[std::size_t(i) % kestio::kAllPlaybackSpeeds.size()]});
        }
        library->entries[summary.id].edits.speedSections = sections;
        openInEditor(summary);
        finishRender();
    }
    void stop() { TearDown(); }
    kestio::StudioModel &studio() { return *model; }

private:
    void TestBody() override {}
};

// The floor: the same clips, labels and ruler lines drawn into an image of `size`, the
// content shifted by `scroll`.
void referencePaint(QImage &image, double contentWidth, double duration, double scroll)
{
    image.fill(kestio::StudioStyle::panel());
    QPainter painter(&image);
    painter.translate(-scroll, 0);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ticks = kestio::EditorTimelineView::rulerTicks(duration, contentWidth);
    for (const auto &tick : ticks) {
        const double length = tick.major ? 6 : 3;
        painter.fillRect(QRectF(std::floor(tick.x), 20 - length, 1, length),
                         kestio::StudioStyle::secondaryLabel());
        if (!tick.label.isEmpty()) {
            painter.drawText(QPointF(tick.x + 3, 10), tick.label);
        }
    }
    painter.setPen(QPen(kestio::StudioStyle::primary(0.28), 1));
    const double width = contentWidth / kSections;
    for (int i = 0; i < kSections; ++i) {
        const QRectF clip(i * width, 24, width, 25);
        painter.drawRoundedRect(clip.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.drawText(clip.adjusted(17, 0, 0, 0),
                         Qt::AlignVCenter,
                         kestio::displayRate(kestio::PlaybackSpeed::Normal));
    }
}

} // namespace

int main(int argc, char **argv)
{
    kestio::bench::EditorBenchSession session("timeline", argc, argv);
    if (!session.ready()) {
        return 1;
    }
    kestio::EditorShortcuts &shortcuts = session.shortcuts();

    Editor editor;
    editor.start();
    double paintRatio = 0;
    double scrollRatio = 0;
    {
        kestio::EditorTimelineView view(editor.studio(), shortcuts);
        view.resize(1168, 210);
        if (!kestio::test::showAndWait(&view)) {
            std::fprintf(stderr, "timeline: the panel did not show\n");
            return 1;
        }
        view.setScale(8);
        QApplication::processEvents();
        QWidget *viewport = view.scrollView()->viewport();
        QScrollBar *bar = view.scrollView()->horizontalScrollBar();
        const double contentWidth = view.content()->width();
        const double duration = editor.studio().timeline()->duration();
        if (view.findChildren<QWidget *>(QStringLiteral("editor.footage.section")).size()
            != kSections) {
            std::fprintf(stderr, "timeline: the lane does not show 300 clips\n");
            return 1;
        }
        QImage reference(viewport->size() * viewport->devicePixelRatio(),
                         QImage::Format_ARGB32_Premultiplied);
        reference.setDevicePixelRatio(viewport->devicePixelRatio());

        std::vector<double> paint, paintReference, scroll, scrollReference;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            viewport->repaint();
            paint.push_back(double(timer.nsecsElapsed()));
            timer.restart();
            referencePaint(reference, contentWidth, duration, 0);
            paintReference.push_back(double(timer.nsecsElapsed()));

            bar->setValue(0);
            QApplication::processEvents();
            int steps = 0;
            timer.restart();
            while (bar->value() < bar->maximum()) {
                QWheelEvent wheel(QPointF(100, 50),
                                  viewport->mapToGlobal(QPointF(100, 50)),
                                  QPoint(),
                                  QPoint(0, -kWheelStep),
                                  Qt::NoButton,
                                  Qt::NoModifier,
                                  Qt::NoScrollPhase,
                                  false);
                QApplication::sendEvent(viewport, &wheel);
                viewport->repaint();
                ++steps;
            }
            scroll.push_back(double(timer.nsecsElapsed()));
            const double stepLength = contentWidth / std::max(steps, 1);
            timer.restart();
            for (int i = 0; i < steps; ++i) {
                referencePaint(reference, contentWidth, duration, i * stepLength);
            }
            scrollReference.push_back(double(timer.nsecsElapsed()));
        }
        paintRatio = median(paint) / median(paintReference);
        scrollRatio = median(scroll) / median(scrollReference);
        std::printf("timeline full paint: %.3f ms, reference %.3f ms, ratio %.2f (goal <= 1.5)\n",
                    median(paint) / 1e6,
                    median(paintReference) / 1e6,
                    paintRatio);
        std::printf("timeline scroll 8x: %.3f ms, reference %.3f ms, ratio %.2f (goal <= 1.5)\n",
                    median(scroll) / 1e6,
                    median(scrollReference) / 1e6,
                    scrollRatio);
    }
    editor.stop();
    return 0;
}
