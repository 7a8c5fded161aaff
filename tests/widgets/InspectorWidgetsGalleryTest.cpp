#include "InspectorTesting.h"

#include <KestioViews/InspectorNumber.h>
#include <KestioViews/RotationIcon.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioSegmentedControl.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/SubtitleTextEditor.h>

#include <QGridLayout>
#include <QPalette>

#include <gtest/gtest.h>

#include <string>

namespace kestio::test {
namespace {

using InspectorWidgetsGalleryTest = InspectorWidgetFixture;

// The shared widgets stacked as an inspector column shows them, grabbed in both
// appearances at scales 1 and 2 for looking at.
TEST_F(InspectorWidgetsGalleryTest, TheWidgetsAreGrabbedInBothAppearancesAtBothScales)
{
    auto *column = new QWidget;
    column->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto *scope = new StudioSegmentedControl({"片段", "全局"}, QStringLiteral("scope"), "属性范围");
    scope->setCurrent(1);
    scope->setOptionEnabled(0, false);
    layout->addWidget(scope);
    auto *speed = new SpeedPicker(*model, QStringLiteral("speed"));
    speed->setSection({0, PlaybackSpeed::OneAndAHalf});
    layout->addWidget(speed);
    auto noCommit = [](double) {
    };
    layout->addWidget(new InspectorNumber("默认倍率",
                                          1.8,
                                          {1, 4},
                                          QStringLiteral("×"),
                                          QStringLiteral("depth"),
                                          0.25,
                                          {},
                                          noCommit));
    layout->addWidget(new InspectorNumber("原声",
                                          1,
                                          {0, 1},
                                          QString(),
                                          QStringLiteral("audio"),
                                          0.25,
                                          {},
                                          noCommit));
    auto *position =
        new StudioSegmentedControl({"跟随光标", "固定位置"}, QStringLiteral("position"), "位置");
    position->setCurrent(0);
    layout->addWidget(position);
    auto *presets = new QGridLayout;
    presets->setSpacing(5);
    for (int index = 0; index < 9; ++index) {
        auto *icon = new RotationIcon;
        icon->setRotation(ZoomRotation::presets()[std::size_t(index)]);
        icon->setSelected(index == 1);
        presets->addWidget(icon, index / 3, index % 3);
    }
    layout->addLayout(presets);
    auto *custom = new RotationIcon;
    custom->setRotation(ZoomRotation(0, 0, 7));
    layout->addWidget(custom);
    for (const char *axis : {"X 轴", "Y 轴", "Z 轴"}) {
        layout->addWidget(new InspectorNumber(axis,
                                              -12,
                                              {-30, 30},
                                              QStringLiteral("°"),
                                              QStringLiteral("axis"),
                                              1,
                                              {},
                                              noCommit));
    }
    auto *subtitle = new SubtitleTextEditor(QStringLiteral("欢迎使用 Kestio\n第二行字幕"),
                                            [](const QString &) {});
    layout->addWidget(subtitle);
    layout->addStretch(1);
    host(column);
    window->resize(300, 620);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(300, 620); }));

    for (bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        QPalette background = column->palette();
        background.setColor(QPalette::Window, StudioStyle::panel());
        column->setPalette(background);
        QApplication::processEvents();
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = renderedAt(column, scale);
            ASSERT_FALSE(image.isNull());
            saveArtifact(image,
                         QStringLiteral("inspector-widgets-%1-%2x")
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                             .arg(int(scale)));
        }
    }
    EXPECT_EQ(subtitle->shownLines(), 2);
}

} // namespace
} // namespace kestio::test
