#include "AccessibilityEnvironment.h"

#include <KestioCapture/InteractionAccessibility.h>
#include <KestioCapture/RecordingInteractionAccess.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace kestio {
namespace {

using test::AccessibilityEnvironment;

class InteractionAccessibilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!AccessibilityEnvironment::available()) {
            GTEST_SKIP() << "Xvfb, openbox, xdotool or at-spi2-core missing";
        }
        m_env = std::make_unique<AccessibilityEnvironment>();
        m_qt = m_env->openQtWindow();
    }

    Rect part(const std::string &name) { return m_qt.parts.at(name); }

    // Waits until the focus of the Qt window satisfies the predicate (toolkits answer
    // once their own event loop has handled the input).
    template<typename Predicate>
    std::optional<InteractionAccessibility::Focus> focusWhen(Predicate predicate)
    {
        std::optional<InteractionAccessibility::Focus> focus;
        for (int attempt = 0; attempt < 60; ++attempt) {
            focus = m_access.focus(m_qt.pid);
            if (focus && predicate(*focus)) {
                return focus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return focus;
    }

    std::unique_ptr<AccessibilityEnvironment> m_env;
    AccessibilityEnvironment::Window m_qt;
    InteractionAccessibility m_access;
};

TEST_F(InteractionAccessibilityTest, PermissionsOnlyCheckWithoutPrompt)
{
    EXPECT_TRUE(RecordingInteractionAccess::canObserveKeyboard());
    EXPECT_TRUE(RecordingInteractionAccess::keyboardPermission()(false));
    EXPECT_TRUE(RecordingInteractionAccess::accessibilityPermission()(false));
    EXPECT_TRUE(RecordingInteractionAccess::accessibilityPermission()(true));
}

TEST_F(InteractionAccessibilityTest, AskingEnablesTheBusOnlyAndCheckingNeverAsks)
{
    const auto property = [this](const char *name) {
        return m_env->x().run({"busctl",
                               "--user",
                               "get-property",
                               "org.a11y.Bus",
                               "/org/a11y/bus",
                               "org.a11y.Status",
                               name});
    };
    m_env->x().run({"busctl",
                    "--user",
                    "set-property",
                    "org.a11y.Bus",
                    "/org/a11y/bus",
                    "org.a11y.Status",
                    "IsEnabled",
                    "b",
                    "false"});
    const std::string screenReader = property("ScreenReaderEnabled");
    EXPECT_FALSE(RecordingInteractionAccess::accessibilityPermission()(false));
    EXPECT_EQ(property("IsEnabled"), "b false\n");
    EXPECT_TRUE(RecordingInteractionAccess::accessibilityPermission()(true));
    EXPECT_EQ(property("IsEnabled"), "b true\n");
    EXPECT_EQ(property("ScreenReaderEnabled"), screenReader);
}

TEST_F(InteractionAccessibilityTest, CaretOfTheFocusedLineEdit)
{
    const auto focus = focusWhen([](const auto &f) { return f.caretPoint.has_value(); });
    ASSERT_TRUE(focus);
    const Rect edit = part("edit");
    const Rect caret = part("caret");
    EXPECT_TRUE(focus->isEditableText);
    EXPECT_TRUE(focus->isVerifiedControl);
    EXPECT_FALSE(focus->isSecure);
    EXPECT_FALSE(focus->selectedBounds);
    ASSERT_TRUE(focus->fieldFrame);
    EXPECT_EQ(*focus->fieldFrame, edit);
    ASSERT_TRUE(focus->windowFrame);
    EXPECT_TRUE(focus->windowFrame->contains(edit.center()));
    // Qt's cursor rectangle is a few pixels wide around the caret line.
    EXPECT_NEAR(focus->caretPoint->x, caret.midX(), 4);
    // Qt places a line edit's character boxes at the top of the field, not around the
    // centred text, so only the field bounds the height.
    EXPECT_TRUE(edit.contains(*focus->caretPoint));
}

TEST_F(InteractionAccessibilityTest, CaretAtStartMiddleAndEndAndSelection)
{
    const Rect edit = part("edit");
    const auto middle = focusWhen([](const auto &f) { return f.caretPoint.has_value(); });
    ASSERT_TRUE(middle && middle->caretPoint);

    m_env->xdotool({"key", "Home"});
    const auto start = focusWhen(
        [&](const auto &f) { return f.caretPoint && f.caretPoint->x < middle->caretPoint->x; });
    ASSERT_TRUE(start && start->caretPoint);
    EXPECT_LT(start->caretPoint->x, edit.minX() + 10);
    EXPECT_GE(start->caretPoint->x, edit.minX());

    m_env->xdotool({"key", "End"});
    const auto end = focusWhen(
        [&](const auto &f) { return f.caretPoint && f.caretPoint->x > middle->caretPoint->x; });
    ASSERT_TRUE(end && end->caretPoint);
    EXPECT_LT(end->caretPoint->x, edit.maxX());

    m_env->xdotool({"key", "shift+Home"});
    const auto selected = focusWhen([](const auto &f) { return f.selectedBounds.has_value(); });
    ASSERT_TRUE(selected && selected->selectedBounds);
    EXPECT_FALSE(selected->caretPoint);
    EXPECT_NEAR(selected->selectedBounds->minX(), start->caretPoint->x, 2);
    EXPECT_NEAR(selected->selectedBounds->maxX(), end->caretPoint->x, 2);
    EXPECT_TRUE(edit.contains(selected->selectedBounds->center()));
}

TEST_F(InteractionAccessibilityTest, PasswordIsSecureWithoutCaret)
{
    m_env->click(part("password").center());
    const auto focus = focusWhen([](const auto &f) { return f.isSecure; });
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->isSecure);
    EXPECT_FALSE(focus->caretPoint);
    EXPECT_FALSE(focus->selectedBounds);
    EXPECT_FALSE(focus->isVerifiedControl);
    EXPECT_FALSE(focus->isEditableText);
}

TEST_F(InteractionAccessibilityTest, SelectionOfTheTextEdit)
{
    m_env->xdotool({"key", "Tab", "Tab"}); // edit → password → text edit
    const auto focus = focusWhen([](const auto &f) { return f.selectedBounds.has_value(); });
    ASSERT_TRUE(focus && focus->selectedBounds);
    EXPECT_TRUE(part("text").contains(focus->selectedBounds->center()));
    EXPECT_TRUE(focus->isEditableText);
}

TEST_F(InteractionAccessibilityTest, CursorShapesByHovering)
{
    struct Case
    {
        const char *name;
        Point point;
        std::optional<DemoCursorShape> expected;
    };
    const Case cases[] = {
        {"line edit", part("edit").center(), DemoCursorShape::IBeam},
        {"password", part("password").center(), DemoCursorShape::IBeam},
        {"label inside the button", part("buttonLabel").center(), DemoCursorShape::Hand},
        {"button", {part("button").minX() + 150, part("button").midY()}, DemoCursorShape::Hand},
        {"window background", {part("edit").maxX() + 100, part("edit").midY()}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_access.cursor(c.point, m_qt.pid), c.expected);
    }
    EXPECT_EQ(m_access.cursor(part("edit").center(), std::nullopt), std::nullopt);
    EXPECT_EQ(m_access.cursor(part("edit").center(), ::getpid()), std::nullopt);
}

TEST_F(InteractionAccessibilityTest, ClickTargets)
{
    const Rect edit = part("edit");
    // Into the focused field: its own focus, hit at the click point.
    const auto into = m_access.textTarget(m_qt.pid, edit.center());
    ASSERT_TRUE(into);
    EXPECT_EQ(into->fieldFrame, edit);
    // The focused field does not lie under a click elsewhere, so focus() with that click is
    // none and the walk from the element under the click finds the text edit.
    const Point inText = part("text").center();
    EXPECT_EQ(m_access.focus(m_qt.pid, inText), std::nullopt);
    const auto walked = m_access.textTarget(m_qt.pid, inText);
    ASSERT_TRUE(walked && walked->fieldFrame);
    EXPECT_TRUE(walked->fieldFrame->contains(inText));
    EXPECT_TRUE(walked->isEditableText);
    // A click on the button has no text target.
    EXPECT_EQ(m_access.textTarget(m_qt.pid, part("button").center()), std::nullopt);
}

TEST_F(InteractionAccessibilityTest, FocusedButtonIsAVerifiedControlButNoClickTarget)
{
    m_env->click(part("button").center());
    const auto focus = focusWhen([](const auto &f) { return !f.isEditableText; });
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->isVerifiedControl);
    EXPECT_FALSE(focus->isEditableText);
    EXPECT_EQ(m_access.focus(m_qt.pid, part("button").center()), std::nullopt);
}

TEST_F(InteractionAccessibilityTest, StoppedClientGivesAbsentAnswersWithinTheTimeout)
{
    ASSERT_TRUE(focusWhen([](const auto &f) { return f.caretPoint.has_value(); }));
    ::kill(m_qt.pid, SIGSTOP);
    const auto started = std::chrono::steady_clock::now();
    const auto focus = m_access.focus(m_qt.pid);
    const auto shape = m_access.cursor(part("edit").center(), m_qt.pid);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ::kill(m_qt.pid, SIGCONT);
    EXPECT_EQ(focus, std::nullopt);
    EXPECT_EQ(shape, std::nullopt);
    // Two calls, each given up after 35 ms, and the registry's answers.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    EXPECT_TRUE(focusWhen([](const auto &f) { return f.caretPoint.has_value(); }));
}

TEST_F(InteractionAccessibilityTest, TwoThreadsEachWithTheirOwnConnection)
{
    ASSERT_TRUE(focusWhen([](const auto &f) { return f.caretPoint.has_value(); }));
    int answeredMain = 0;
    int answeredOther = 0;
    std::thread other([&] {
        InteractionAccessibility browser(std::chrono::milliseconds(120));
        for (int i = 0; i < 40; ++i) {
            answeredOther += browser.focus(m_qt.pid).has_value();
        }
    });
    for (int i = 0; i < 40; ++i) {
        answeredMain += m_access.focus(m_qt.pid).has_value();
    }
    other.join();
    EXPECT_EQ(answeredMain, 40);
    EXPECT_EQ(answeredOther, 40);
}

TEST_F(InteractionAccessibilityTest, GtkEntryCaret)
{
    const auto gtk = m_env->openGtkWindow();
    if (!gtk) {
        GTEST_SKIP() << "built without GTK 3";
    }
    const Rect entry = gtk->parts.at("entry");
    std::optional<InteractionAccessibility::Focus> focus;
    for (int attempt = 0; attempt < 60 && !(focus && focus->caretPoint); ++attempt) {
        focus = m_access.focus(gtk->pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(focus && focus->caretPoint);
    EXPECT_TRUE(focus->isEditableText);
    EXPECT_TRUE(entry.contains(*focus->caretPoint));
    EXPECT_EQ(m_access.cursor(entry.center(), gtk->pid), DemoCursorShape::IBeam);
    m_env->xdotool({"key", "End"});
    std::optional<InteractionAccessibility::Focus> end;
    for (int attempt = 0; attempt < 60; ++attempt) {
        end = m_access.focus(gtk->pid);
        if (end && end->caretPoint && end->caretPoint->x > focus->caretPoint->x) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(end && end->caretPoint);
    EXPECT_GT(end->caretPoint->x, focus->caretPoint->x);
}

} // namespace
} // namespace kestio
