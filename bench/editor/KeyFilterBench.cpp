// Delivers 10,000 synthetic events (mouse moves and key presses with their releases) to an editor
// window with the editor's key filter installed and without it, on a private Xvfb, and prints the
// time per event of each and their ratio (goal: at most 1.05). The filter sees every event of the
// process; the keys are none of the shortcuts, so each one is matched in full and passed on. Rounds
// alternate and the medians of the paired rounds are reported, because this machine is shared.

#include "EditorBenchSession.h"

#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/WindowKeyCommands.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <BenchSupport.h>

namespace {

constexpr int kEvents = 10'000;
// Many short rounds: the medians hold on a shared machine.
constexpr int kRounds = 99;

// Nanoseconds per event: half mouse moves, half key presses, delivered to the window as
// the platform delivers input (through Qt's window-system interface, so the key presses
// go through the shortcut map and their overrides first).
double nsPerEvent(QWindow &window)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents / 2; ++i) {
        QTest::mouseMove(&window, QPoint(20 + i % 200, 20 + i % 50));
        QTest::keyPress(&window, Qt::Key_Q);
        QTest::keyRelease(&window, Qt::Key_Q);
    }
    return double(timer.nsecsElapsed()) / kEvents;
}

using kestio::bench::median;

} // namespace

int main(int argc, char **argv)
{
    kestio::bench::EditorBenchSession session("key-filter", argc, argv);
    if (!session.ready()) {
        return 1;
    }
    kestio::EditorShortcuts &shortcuts = session.shortcuts();

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *target = new QLabel(QStringLiteral("剪辑工作台"), &window);
    target->setFocusPolicy(Qt::StrongFocus);
    target->setMinimumSize(300, 100);
    column->addWidget(target);
    column->addWidget(new QPushButton(QStringLiteral("导出"), &window));
    auto *keys = new kestio::WindowKeyCommands(&window);
    int taken = 0;
    int offered = 0;
    keys->setHandler(kestio::WindowKeyCommands::Handler{
        [&](const kestio::EditorKeyPress &press) {
            ++offered;
            const auto shortcut = kestio::EditorShortcut::fromKeyPress(press);
            return shortcut && shortcuts.actionFor(*shortcut).has_value();
        },
        [&](const kestio::EditorKeyPress &) {
            ++taken;
        }});
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "key-filter: the window never became active\n");
        return 1;
    }
    target->setFocus();
    QApplication::processEvents();

    // Warm both, then alternate.
    nsPerEvent(*window.windowHandle());
    keys->hide();
    nsPerEvent(*window.windowHandle());
    std::vector<double> filtered;
    std::vector<double> plain;
    for (int round = 0; round < kRounds; ++round) {
        keys->show();
        filtered.push_back(nsPerEvent(*window.windowHandle()));
        keys->hide();
        plain.push_back(nsPerEvent(*window.windowHandle()));
    }
    if (offered == 0 || taken != 0 || keys->installed()) {
        std::fprintf(stderr, "key-filter: the filter did not see the keys as it should\n");
        return 1;
    }
    const double a = median(filtered);
    const double b = median(plain);
    std::printf("key-filter: with the filter %.0f ns/event, without %.0f ns/event, "
                "ratio %.3f (goal <= 1.05)\n",
                a,
                b,
                a / b);
    return 0;
}
