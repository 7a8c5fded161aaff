#include "AccessibilityEnvironment.h"

#include <KestioCapture/SystemCursorShape.h>

#include <gtest/gtest.h>

#include <thread>

namespace kestio {
namespace {

TEST(SystemCursorShape, Names)
{
    for (const char *name : {"hand1",
                             "hand2",
                             "pointer",
                             "pointing_hand",
                             "openhand",
                             "closedhand",
                             "grab",
                             "grabbing"}) {
        EXPECT_EQ(SystemCursorShape::shapeForName(name), DemoCursorShape::Hand) << name;
    }
    for (const char *name : {"xterm", "text", "ibeam", "vertical-text"}) {
        EXPECT_EQ(SystemCursorShape::shapeForName(name), DemoCursorShape::IBeam) << name;
    }
    for (const char *name : {"left_ptr", "default", "Hand2", ""}) {
        EXPECT_EQ(SystemCursorShape::shapeForName(name), std::nullopt) << name;
    }
}

TEST(SystemCursorShape, FollowsTheCursorAToolkitSets)
{
    if (!test::AccessibilityEnvironment::available()) {
        GTEST_SKIP() << "Xvfb, openbox, xdotool or at-spi2-core missing";
    }
    test::AccessibilityEnvironment env;
    const auto qt = env.openQtWindow();
    struct Case
    {
        const char *name;
        Point point;
        std::optional<DemoCursorShape> expected;
    };
    const Case cases[] = {
        {"line edit", qt.parts.at("edit").center(), DemoCursorShape::IBeam},
        {"button", qt.parts.at("button").center(), std::nullopt},
        {"link",
         {qt.parts.at("link").minX() + 10, qt.parts.at("link").midY()},
         DemoCursorShape::Hand},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.movePointer(c.point);
        std::optional<DemoCursorShape> shape;
        for (int attempt = 0; attempt < 40; ++attempt) {
            shape = SystemCursorShape::current();
            if (shape == c.expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(shape, c.expected);
    }
}

} // namespace
} // namespace kestio
