#include "KitTesting.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QHBoxLayout>
#include <QLabel>

namespace kestio {
namespace {

using StudioWorkspaceTitleTest = test::KitTest;

TEST_F(StudioWorkspaceTitleTest, WithoutDetailOnlyTheTitleShows)
{
    StudioWorkspaceTitle title("剪辑工作台");
    ASSERT_TRUE(test::showAndWait(&title));
    EXPECT_EQ(title.titleLabel()->text(), QStringLiteral("剪辑工作台"));
    EXPECT_TRUE(title.detailLabel()->isHidden());
    EXPECT_EQ(title.titleLabel()->font().pixelSize(), 13);
    EXPECT_EQ(title.titleLabel()->font().weight(), QFont::DemiBold);
}

TEST_F(StudioWorkspaceTitleTest, ALongDetailIsElidedInTheMiddleWithTheWholeTextAsTooltip)
{
    const QString detail = QStringLiteral(
        "Quarterly product walkthrough <b>draft</b> for the onboarding team, second take");
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *title = new StudioWorkspaceTitle("剪辑工作台", detail);
    layout->addWidget(title);
    window.resize(160, 60);
    ASSERT_TRUE(test::showAndWait(&window, QSize(160, 60)));

    const QString shown = title->detailLabel()->text();
    EXPECT_NE(shown, detail);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Quarterly")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("take")));
    EXPECT_EQ(title->detailLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->detailLabel()->font().pixelSize(), 10);
    // The tooltip shows the markup literally.
    EXPECT_EQ(title->detailLabel()->toolTip(), StudioText::plainToolTip(detail));
    EXPECT_TRUE(title->detailLabel()->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    // The title itself is never cut.
    EXPECT_GE(title->titleLabel()->width(), title->titleLabel()->sizeHint().width());
    EXPECT_GE(title->minimumSizeHint().width(), title->titleLabel()->sizeHint().width());
}

TEST_F(StudioWorkspaceTitleTest, APreviewWellFillsItsSpaceAroundSmallerContentCentred)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QLabel(QStringLiteral("preview"));
    content->setFixedSize(80, 40);
    StudioPreviewWell *well = studioPreviewWell(content);
    layout->addWidget(well);
    window.resize(400, 300);
    ASSERT_TRUE(test::showAndWait(&window, QSize(400, 300)));
    EXPECT_EQ(well->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(content->geometry().center(), QPoint(199, 149));

    const QImage image = test::grabbed(well);
    EXPECT_PRED3(test::sameColour, test::pixelAt(image, {20, 150}), StudioStyle::well(), 1);
    // A one-pixel hairline inside the edge, the corners cut round.
    const QColor edge = test::pixelAt(image, {200, 0});
    EXPECT_LT(edge.lightness(), StudioStyle::well().lightness());
    EXPECT_PRED3(test::sameColour, test::pixelAt(image, {0, 0}), StudioStyle::canvas(), 1);
}

} // namespace
} // namespace kestio
