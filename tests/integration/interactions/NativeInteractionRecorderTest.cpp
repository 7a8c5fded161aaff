#include "AccessibilityEnvironment.h"

#include <KestioCapture/NativeInteractionRecorder.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kestio {
namespace {

using test::AccessibilityEnvironment;
using Kind = InteractionKind;

constexpr double kScreenWidth = 1280;
constexpr double kScreenHeight = 800;

// Points of the whole screen, the recorded window chosen by the scope's window list.
InteractionScope windowScope(std::uint32_t window)
{
    InteractionScope scope;
    scope.windowIDs = {window};
    scope.normalize = [](Point p) -> std::optional<Point> {
        if (p.x < 0 || p.y < 0 || p.x >= kScreenWidth || p.y >= kScreenHeight) {
            return std::nullopt;
        }
        return Point{p.x / kScreenWidth, p.y / kScreenHeight};
    };
    scope.normalizeRect = [](const Rect &r) -> std::optional<Rect> {
        return Rect{r.minX() / kScreenWidth,
                    r.minY() / kScreenHeight,
                    r.width() / kScreenWidth,
                    r.height() / kScreenHeight};
    };
    return scope;
}

Point normalized(Point p)
{
    return {p.x / kScreenWidth, p.y / kScreenHeight};
}

Rect normalized(const Rect &r)
{
    return {r.minX() / kScreenWidth,
            r.minY() / kScreenHeight,
            r.width() / kScreenWidth,
            r.height() / kScreenHeight};
}

class NativeInteractionRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!AccessibilityEnvironment::available()) {
            GTEST_SKIP() << "Xvfb, openbox, xdotool or at-spi2-core missing";
        }
        m_env = std::make_unique<AccessibilityEnvironment>();
        m_qt = m_env->openQtWindow();
        const std::string active = m_env->x().run({"xdotool", "getactivewindow"});
        m_window = static_cast<std::uint32_t>(std::strtoul(active.c_str(), nullptr, 10));
        ASSERT_NE(m_window, 0u);
        m_recorder = std::make_unique<NativeInteractionRecorder>(windowScope(m_window), true);
    }

    // Lets the recorder's poll, input and settle checks run.
    void spin(int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    void act(const std::vector<std::string> &args)
    {
        m_env->xdotool(args);
        spin(120);
    }

    void moveTo(Point p)
    {
        m_env->movePointer(p);
        spin(120);
    }

    std::vector<InteractionSample> ofKind(Kind kind)
    {
        std::vector<InteractionSample> result;
        for (const InteractionSample &s : m_recorder->evidence().samples) {
            if (s.kind() == kind) {
                result.push_back(s);
            }
        }
        return result;
    }

    std::vector<std::string> labels()
    {
        std::vector<std::string> result;
        for (const KeyCue &cue : m_recorder->evidence().cues) {
            result.push_back(cue.label);
        }
        return result;
    }

    int m_argc = 1;
    char m_name[8] = "kestio";
    char *m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::unique_ptr<AccessibilityEnvironment> m_env;
    AccessibilityEnvironment::Window m_qt;
    std::uint32_t m_window = 0;
    std::unique_ptr<NativeInteractionRecorder> m_recorder;
};

TEST_F(NativeInteractionRecorderTest, StillClickIntoAFieldGetsItsCaret)
{
    const Rect edit = m_qt.parts.at("edit");
    const Point target{edit.minX() + 30, edit.midY()};
    moveTo({target.x - 20, target.y});
    m_recorder->start();
    spin(100);
    moveTo(target);
    act({"click", "1"});
    spin(200);
    m_recorder->remove();

    const auto clicks = ofKind(Kind::Click);
    const auto releases = ofKind(Kind::Release);
    ASSERT_EQ(clicks.size(), 1u);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(clicks[0].point(), normalized(target));
    EXPECT_EQ(clicks[0].cursor(), DemoCursorShape::IBeam);
    EXPECT_EQ(releases[0].point(), normalized(target));
    ASSERT_TRUE(releases[0].focusPoint());
    EXPECT_TRUE(normalized(edit).contains(*releases[0].focusPoint()));
    EXPECT_NEAR(releases[0].focusPoint()->x, normalized(target).x, 12 / kScreenWidth);
    EXPECT_LE(clicks[0].time(), releases[0].time());
    EXPECT_FALSE(ofKind(Kind::Move).empty());
}

TEST_F(NativeInteractionRecorderTest, DragAndRightClickScheduleNoCaretCheck)
{
    const Rect edit = m_qt.parts.at("edit");
    moveTo({edit.minX() + 20, edit.midY()});
    m_recorder->start();
    spin(100);
    act({"mousedown", "1"});
    act({"mousemove_relative", "--sync", "40", "0"});
    act({"mouseup", "1"});
    act({"click", "3"});
    spin(150);
    act({"key", "Escape"}); // the context menu
    m_recorder->remove();
    EXPECT_EQ(ofKind(Kind::Click).size(), 2u);
    EXPECT_FALSE(ofKind(Kind::Drag).empty());
    const auto releases = ofKind(Kind::Release);
    ASSERT_EQ(releases.size(), 2u);
    for (const InteractionSample &release : releases) {
        EXPECT_FALSE(release.focusPoint());
    }
    EXPECT_TRUE(m_recorder->evidence().unresolvedCarets.empty());
}

TEST_F(NativeInteractionRecorderTest, LeavingGivesOneHiddenSampleAndAStillPointerNone)
{
    const Rect edit = m_qt.parts.at("edit");
    moveTo(edit.center());
    m_recorder->start();
    spin(400); // a still pointer over a still cursor
    const std::size_t still = m_recorder->evidence().samples.size();
    EXPECT_LE(still, 1u);
    moveTo({1200, 760});
    moveTo({1210, 770});
    m_recorder->remove();
    const auto hidden = ofKind(Kind::Hidden);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].point(), normalized(edit.center()));
    EXPECT_EQ(hidden[0].cursor(), DemoCursorShape::Arrow);
}

TEST_F(NativeInteractionRecorderTest, PressOutsideThenDragInsideMovesOnly)
{
    const Rect edit = m_qt.parts.at("edit");
    moveTo({1200, 760});
    m_recorder->start();
    spin(100);
    act({"mousedown", "1"});
    m_env->xdotool({"mousemove_relative",
                    "--sync",
                    "--",
                    std::to_string(int(edit.midX()) - 1200),
                    std::to_string(int(edit.midY()) - 760)});
    spin(150);
    act({"mouseup", "1"});
    m_recorder->remove();
    EXPECT_TRUE(ofKind(Kind::Click).empty());
    EXPECT_TRUE(ofKind(Kind::Drag).empty());
    EXPECT_TRUE(ofKind(Kind::Release).empty());
    EXPECT_FALSE(ofKind(Kind::Move).empty());
}

TEST_F(NativeInteractionRecorderTest, KeysMakeTypingSelectionsAndCaptions)
{
    const Rect edit = m_qt.parts.at("edit");
    moveTo({edit.minX() + 30, edit.midY()});
    m_recorder->start();
    spin(200);
    act({"type", "--delay", "60", "ab"});
    act({"key", "ctrl+c"});
    act({"key", "shift+Left"});
    spin(100);
    act({"key", "ctrl+a"});
    act({"key", "ctrl+shift+a"});
    act({"key", "space"});
    act({"key", "Return"});
    spin(150);
    m_recorder->remove();

    EXPECT_EQ(labels(), (std::vector<std::string>{"a", "b", "⌃C", "⇧←", "⌃A", "⌃⇧A", "␣", "↩"}));
    const auto typing = ofKind(Kind::Typing);
    const auto selections = ofKind(Kind::Selection);
    // a, b, space and Return type; ctrl+c and ctrl+shift+a make no sample.
    EXPECT_EQ(typing.size(), 4u);
    ASSERT_EQ(selections.size(), 2u);
    for (const InteractionSample &s : typing) {
        EXPECT_EQ(s.cursor(), DemoCursorShape::IBeam);
    }
    ASSERT_TRUE(typing[0].focusPoint());
    EXPECT_TRUE(normalized(edit).contains(*typing[0].focusPoint()));
    // Refined 40 ms later with the bounds the field then shows.
    ASSERT_TRUE(selections[0].region());
    EXPECT_TRUE(normalized(edit).contains(selections[0].region()->center()));
    ASSERT_TRUE(selections[1].region());
    EXPECT_GT(selections[1].region()->width(), selections[0].region()->width());
}

TEST_F(NativeInteractionRecorderTest, CaptionsOffMakeNoCues)
{
    m_recorder = std::make_unique<NativeInteractionRecorder>(windowScope(m_window), false);
    m_recorder->start();
    spin(200);
    act({"type", "--delay", "60", "xy"});
    m_recorder->remove();
    EXPECT_TRUE(m_recorder->evidence().cues.empty());
    EXPECT_EQ(ofKind(Kind::Typing).size(), 2u);
}

TEST_F(NativeInteractionRecorderTest, PasswordFieldMakesNoSamplesAndNoCaret)
{
    const Rect password = m_qt.parts.at("password");
    moveTo(password.center());
    m_recorder->start();
    spin(150);
    act({"click", "1"});
    spin(150);
    act({"type", "--delay", "60", "pw"});
    m_recorder->remove();
    const auto releases = ofKind(Kind::Release);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_FALSE(releases[0].focusPoint());
    EXPECT_TRUE(ofKind(Kind::Typing).empty());
    EXPECT_TRUE(m_recorder->evidence().cues.empty());
}

TEST_F(NativeInteractionRecorderTest, CaretMovesAndAltLettersType)
{
    m_recorder->start();
    spin(200);
    act({"key", "ctrl+Right"}); // moves the caret shown in the line edit
    act({"key", "alt+x"});
    act({"key", "super+k"});
    spin(100);
    m_recorder->remove();
    const auto typing = ofKind(Kind::Typing);
    ASSERT_EQ(typing.size(), 2u);
    EXPECT_TRUE(typing[0].focusPoint());
    EXPECT_EQ(labels(), (std::vector<std::string>{"⌃→", "⌥X", "⌘K"}));
}

TEST_F(NativeInteractionRecorderTest, ClicksOnControlsShowTheHand)
{
    const Rect button = m_qt.parts.at("button");
    moveTo({button.minX() + 150, button.midY()});
    m_recorder->start();
    spin(150);
    act({"click", "1"});
    spin(100);
    m_recorder->remove();
    const auto clicks = ofKind(Kind::Click);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].cursor(), DemoCursorShape::Hand);
    const auto releases = ofKind(Kind::Release);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_FALSE(releases[0].focusPoint());
}

TEST_F(NativeInteractionRecorderTest, DesktopClickInADisplayRecordingLooksForNoCaret)
{
    InteractionScope display = windowScope(0);
    display.windowIDs.clear();
    display.wholeDisplay = true;
    m_recorder = std::make_unique<NativeInteractionRecorder>(display, true);
    moveTo({1200, 760});
    m_recorder->start();
    spin(150);
    act({"click", "1"});
    spin(150);
    m_recorder->remove();
    ASSERT_EQ(ofKind(Kind::Click).size(), 1u);
    const auto releases = ofKind(Kind::Release);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_FALSE(releases[0].focusPoint());
    EXPECT_TRUE(m_recorder->evidence().unresolvedCarets.empty());
}

TEST_F(NativeInteractionRecorderTest, ASecondClickWithinFortyMillisecondsCancelsTheCaretCheck)
{
    const Rect edit = m_qt.parts.at("edit");
    moveTo({edit.minX() + 30, edit.midY()});
    m_recorder->start();
    spin(150);
    // A double click: the second press comes well within 40 ms of the first release.
    act({"click", "--repeat", "2", "--delay", "5", "1"});
    spin(150);
    m_recorder->remove();
    const auto releases = ofKind(Kind::Release);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_FALSE(releases[0].focusPoint());
}

TEST_F(NativeInteractionRecorderTest, AKeyRightAfterSwitchingApplicationsIsDropped)
{
    const auto gtk = m_env->openGtkWindow();
    if (!gtk) {
        GTEST_SKIP() << "built without GTK 3";
    }
    const auto gtkWindow = static_cast<std::uint32_t>(
        std::strtoul(m_env->x().run({"xdotool", "getactivewindow"}).c_str(), nullptr, 10));
    InteractionScope scope = windowScope(m_window);
    scope.windowIDs.insert(gtkWindow);
    m_recorder = std::make_unique<NativeInteractionRecorder>(scope, true);
    m_env->xdotool({"windowactivate", "--sync", std::to_string(m_window)});
    spin(300);
    m_recorder->start();
    spin(200);
    // One xdotool run: the key follows the switch by a few milliseconds.
    m_env->xdotool({"windowactivate", "--sync", std::to_string(gtkWindow), "key", "q"});
    spin(400);
    act({"key", "w"});
    m_recorder->remove();
    EXPECT_EQ(labels(), (std::vector<std::string>{"w"}));
    const auto typing = ofKind(Kind::Typing);
    ASSERT_EQ(typing.size(), 1u);
    ASSERT_TRUE(typing[0].focusPoint());
    EXPECT_TRUE(normalized(gtk->parts.at("entry")).contains(*typing[0].focusPoint()));
}

TEST_F(NativeInteractionRecorderTest, StartTwiceAndRemoveTwiceAreHarmless)
{
    m_recorder->start();
    m_recorder->start();
    EXPECT_TRUE(m_recorder->isRunning());
    m_recorder->remove();
    m_recorder->remove();
    EXPECT_FALSE(m_recorder->isRunning());
    act({"type", "z"});
    EXPECT_TRUE(ofKind(Kind::Typing).empty());
}

} // namespace
} // namespace kestio
