#include "KitTesting.h"

#include <KestioViews/StudioSegmentedControl.h>

#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kestio::test {
namespace {

using StudioSegmentedControlTest = KitTest;

TEST_F(StudioSegmentedControlTest, ChoosesOnlyOnTheUsersClickOfAnEnabledOtherOption)
{
    StudioSegmentedControl control({"片段", "全局"},
                                   QStringLiteral("editor.inspector.scope"),
                                   "属性范围");
    control.resize(200, control.sizeHint().height());
    ASSERT_TRUE(showAndWait(&control));
    QSignalSpy chosen(&control, &StudioSegmentedControl::chosen);

    EXPECT_EQ(control.objectName(), QStringLiteral("editor.inspector.scope"));
    EXPECT_EQ(control.accessibleName(), QStringLiteral("属性范围"));
    ASSERT_EQ(control.count(), 2);
    EXPECT_EQ(control.button(0)->text(), QStringLiteral("片段"));
    EXPECT_EQ(control.button(1)->text(), QStringLiteral("全局"));
    EXPECT_EQ(control.current(), -1);

    control.setCurrent(1);
    EXPECT_EQ(control.current(), 1);
    EXPECT_TRUE(control.button(1)->isChecked());
    EXPECT_EQ(chosen.count(), 0) << "a value set from outside is no choice";

    QTest::mouseClick(control.button(1), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 0) << "the current option again";
    EXPECT_TRUE(control.button(1)->isChecked()) << "a click does not uncheck it";

    control.setOptionEnabled(0, false);
    EXPECT_FALSE(control.isOptionEnabled(0));
    QTest::mouseClick(control.button(0), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 0) << "a disabled option";
    EXPECT_EQ(control.current(), 1);

    control.setOptionEnabled(0, true);
    QTest::mouseClick(control.button(0), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 0);
    EXPECT_EQ(control.current(), 0);
    EXPECT_TRUE(control.button(0)->isChecked());
    EXPECT_FALSE(control.button(1)->isChecked());

    // An owner that refuses the choice puts its value back, silently.
    control.setCurrent(1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(control.button(1)->isChecked());
    EXPECT_FALSE(control.button(0)->isChecked());
}

TEST_F(StudioSegmentedControlTest, TakesNoKeyboardFocus)
{
    StudioSegmentedControl control({"跟随光标", "固定位置"},
                                   QStringLiteral("editor.zoom.position"),
                                   "位置");
    EXPECT_EQ(control.focusPolicy(), Qt::NoFocus);
    for (int index = 0; index < control.count(); ++index) {
        EXPECT_EQ(control.button(index)->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(control.button(index)->accessibleName(), control.button(index)->text());
    }
}

} // namespace
} // namespace kestio::test
