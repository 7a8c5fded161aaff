// The main thread's cost of the playhead while playing: ten seconds of 30 Hz player ticks
// (each tick's notifications and the repaints they ask for) through the editing screen with
// the inspector shown, its global half with every section open, beside the same screen
// with the inspector hidden in its slot, alternating in one run on a private Xvfb. Prints the
// medians of the thread's CPU time and their ratio (goal: at most 1.1, since the inspector does
// nothing when the playhead moves).

#include "EditorBenchWorld.h"
#include "StudioEditingTesting.h"

#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorInspector.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/EditorWorkbench.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <BenchSupport.h>

namespace {

constexpr int kRounds = 15;
constexpr int kTicks = 300;

using kestio::bench::median;

class Editor final : public kestio::test::EditorFixture
{
public:
    void start()
    {
        SetUp();
        player = openReady(kestio::test::TakeBuilder::rich(12));
    }
    void stop() { TearDown(); }
    kestio::StudioModel &studio() { return *model; }
    std::shared_ptr<kestio::test::FakePreviewPlayer> player;

private:
    void TestBody() override {}
};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Ten seconds of playback from the start, as the player's periodic observer reports it.
double playTenSeconds(kestio::StudioModel &model, kestio::test::FakePreviewPlayer &player)
{
    player.time = 0;
    model.seek(0);
    player.completeSeeks();
    QApplication::processEvents();
    model.togglePlayback();
    const double start = threadSeconds();
    for (int tick = 1; tick <= kTicks; ++tick) {
        player.time = tick / 30.0;
        player.tick();
        QApplication::processEvents();
    }
    const double spent = threadSeconds() - start;
    model.togglePlayback();
    QApplication::processEvents();
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    kestio::bench::EditorBenchWorld world("inspector", argc, argv);
    kestio::EditorShortcuts &shortcuts = world.shortcuts();

    Editor editor;
    editor.start();
    double ratio = 0;
    {
        kestio::EditorWorkbench workbench(editor.studio(), shortcuts);
        workbench.setTimeline(new kestio::EditorTimelineView(editor.studio(), shortcuts));
        auto *inspector = new kestio::EditorInspector(editor.studio(), {});
        inspector->bindTo(workbench);
        workbench.setInspector(inspector);
        for (const auto section : kestio::EditorInspector::kSections) {
            if (!inspector->isExpanded(section)) {
                inspector->toggleSection(section);
            }
        }
        workbench.resize(1200, 760);
        if (!kestio::test::showAndWait(&workbench) || !inspector->globalHalf()->isVisible()
            || !editor.player) {
            std::fprintf(stderr, "inspector: the editing screen did not show\n");
            return 1;
        }
        std::vector<double> shown, hidden;
        for (int round = 0; round < kRounds; ++round) {
            // Hidden in its slot, so that the rest of the screen keeps its size.
            inspector->show();
            QApplication::processEvents();
            shown.push_back(playTenSeconds(editor.studio(), *editor.player));
            inspector->hide();
            QApplication::processEvents();
            hidden.push_back(playTenSeconds(editor.studio(), *editor.player));
        }
        ratio = median(shown) / median(hidden);
        std::printf("playhead over 10 s at 30 Hz: inspector shown %.2f ms, hidden %.2f ms, "
                    "ratio %.2f (goal <= 1.1)\n",
                    median(shown) * 1e3,
                    median(hidden) * 1e3,
                    ratio);
    }
    editor.stop();
    return 0;
}
