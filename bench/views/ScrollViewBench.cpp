// Wheel-scrolls a 3,000-pixel column of 200 labels in StudioScrollView and in a stock
// QScrollArea with visible scroll bars, on a private Xvfb, and prints the time per step of
// each and their ratio (goal: at most 1.1). Runs alternate and the medians of the rounds
// are reported, because this machine is shared.

#include <KestioTestSupport/XServer.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <BenchSupport.h>

namespace {

QWidget *column()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 200; ++i) {
        auto *label =
            new QLabel(QStringLiteral("音轨 %1 · Track %1 — 03:2%2").arg(i + 1).arg(i % 10));
        label->setFixedHeight(15);
        layout->addWidget(label);
    }
    content->setFixedSize(360, 3000);
    return content;
}

// Milliseconds per wheel step, painted and flushed, over one pass down and back up.
double stepMs(QScrollArea &area)
{
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    const QPointF at(100, 100);
    const QPointF global = area.viewport()->mapToGlobal(at);
    int steps = 0;
    int travelled = 0;
    QElapsedTimer timer;
    timer.start();
    for (int direction : {-1, 1}) {
        for (int i = 0; i < 60; ++i) {
            QWheelEvent wheel(at,
                              global,
                              QPoint(0, direction * 40),
                              QPoint(0, direction * 120),
                              Qt::NoButton,
                              Qt::NoModifier,
                              Qt::NoScrollPhase,
                              false);
            const int before = bar->value();
            QApplication::sendEvent(area.viewport(), &wheel);
            QApplication::processEvents();
            travelled += std::abs(bar->value() - before);
            ++steps;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / steps;
    if (travelled == 0) {
        std::fprintf(stderr, "scroll-view: the wheel did not scroll\n");
        std::exit(1);
    }
    return ms;
}

using kestio::bench::median;

} // namespace

int main(int argc, char **argv)
{
    kestio::test::XServer::Options options;
    options.width = 1280;
    options.height = 800;
    options.dpi = 96;
    options.windowManager = false;
    if (!kestio::test::XServer::available(options)) {
        std::fprintf(stderr, "scroll-view: Xvfb is needed\n");
        return 1;
    }
    kestio::test::XServer server(options);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    kestio::StudioTheme::light().apply();

    kestio::StudioScrollView studio(Qt::Vertical);
    studio.setWidget(column());
    QScrollArea stock;
    stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stock.setWidgetResizable(true);
    stock.setWidget(column());
    for (QScrollArea *area : {static_cast<QScrollArea *>(&studio), &stock}) {
        area->resize(380, 300);
        area->show();
    }
    studio.move(0, 0);
    stock.move(420, 0);
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    if (studio.verticalScrollBar()->maximum() <= 0 || stock.verticalScrollBar()->maximum() <= 0) {
        std::fprintf(stderr, "scroll-view: the columns do not scroll\n");
        return 1;
    }
    // The pointer is over the studio's view while its wheel turns, so its thumb is shown.
    QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), studio.mapToGlobal(QPointF(100, 100)));
    QApplication::sendEvent(&studio, &enter);
    studio.fade()->setCurrentTime(studio.fade()->duration());
    if (!studio.thumb()->isVisible() || studio.thumb()->opacity() != 1.0) {
        std::fprintf(stderr, "scroll-view: the thumb is not shown\n");
        return 1;
    }
    // Warm both, then alternate.
    stepMs(studio);
    stepMs(stock);
    std::vector<double> ours;
    std::vector<double> reference;
    for (int round = 0; round < 9; ++round) {
        ours.push_back(stepMs(studio));
        reference.push_back(stepMs(stock));
    }
    const double a = median(ours);
    const double b = median(reference);
    std::printf("scroll-view: StudioScrollView %.3f ms/step, QScrollArea %.3f ms/step, "
                "ratio %.2f (goal <= 1.1)\n",
                a,
                b,
                a / b);
    return 0;
}
