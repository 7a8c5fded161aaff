#include "AccessibilityEnvironment.h"

#include <KestioCapture/NativeInteractionRecorder.h>
#include <KestioCapture/x11/WindowModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kestio {
namespace {

using Kind = InteractionKind;

// A recording of the GTK window moved into a take: the movie's first frame is taken to be
// written when the recorder starts, as the capture facade does just after starting it.
TEST(RecordedTake, GtkWindowInteractionsLandInSourceTime)
{
    if (!test::AccessibilityEnvironment::available()) {
        GTEST_SKIP() << "Xvfb, openbox, xdotool or at-spi2-core missing";
    }
    int argc = 1;
    char name[] = "kestio";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    test::AccessibilityEnvironment env;
    const auto gtk = env.openGtkWindow();
    if (!gtk) {
        GTEST_SKIP() << "built without GTK 3";
    }
    const auto window = static_cast<std::uint32_t>(
        std::strtoul(env.x().run({"xdotool", "getactivewindow"}).c_str(), nullptr, 10));
    InteractionScope scope;
    scope.windowIDs = {window};
    scope.normalize = [](Point p) -> std::optional<Point> {
        if (p.x < 0 || p.y < 0 || p.x >= 1280 || p.y >= 800) {
            return std::nullopt;
        }
        return Point{p.x / 1280, p.y / 800};
    };
    scope.normalizeRect = [](const Rect &r) -> std::optional<Rect> {
        return Rect{r.minX() / 1280, r.minY() / 800, r.width() / 1280, r.height() / 800};
    };
    const auto spin = [](int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };

    const Rect entry = gtk->parts.at("entry");
    const Point target{entry.minX() + 40, entry.midY()};
    env.movePointer({target.x - 30, target.y});
    NativeInteractionRecorder recorder(scope, true);
    recorder.start();
    const double origin = x11::uptimeSeconds() + 0.05;
    spin(150);
    env.movePointer(target);
    spin(100);
    env.xdotool({"click", "1"});
    spin(250);
    env.xdotool({"type", "--delay", "60", "hi"});
    spin(100);
    env.xdotool({"key", "shift+Home"});
    spin(200);
    recorder.remove();

    DemoTake take;
    take.duration = 10;
    recorder.evidence().append(take, [origin](double uptime) -> std::optional<double> {
        if (uptime < origin) {
            return std::nullopt;
        }
        return uptime - origin;
    });
    ASSERT_FALSE(take.interactions.empty());
    EXPECT_EQ(take.interactions.front().kind(), Kind::Move);
    EXPECT_EQ(take.interactions.front().time(), 0);
    std::vector<Kind> kinds;
    for (const InteractionSample &s : take.interactions) {
        EXPECT_GE(s.time(), 0);
        EXPECT_LT(s.time(), 10);
        if (s.kind() != Kind::Move) {
            kinds.push_back(s.kind());
        }
    }
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::Click,
                                 Kind::Release,
                                 Kind::Typing,
                                 Kind::Typing,
                                 Kind::Selection}));
    const auto release = std::find_if(take.interactions.begin(),
                                      take.interactions.end(),
                                      [](const auto &s) { return s.kind() == Kind::Release; });
    ASSERT_NE(release, take.interactions.end());
    ASSERT_TRUE(release->focusPoint());
    EXPECT_TRUE(
        (Rect{entry.minX() / 1280, entry.minY() / 800, entry.width() / 1280, entry.height() / 800})
            .contains(*release->focusPoint()));
    const auto selection = std::find_if(take.interactions.begin(),
                                        take.interactions.end(),
                                        [](const auto &s) { return s.kind() == Kind::Selection; });
    ASSERT_NE(selection, take.interactions.end());
    EXPECT_TRUE(selection->region());
    std::vector<std::string> labels;
    for (const KeyCue &cue : take.cues) {
        EXPECT_GE(cue.time, 0);
        labels.push_back(cue.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"h", "i", "⇧↖"}));
}

} // namespace
} // namespace kestio
