#include <KestioPresentation/AppLanguage.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioLaunchView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QSignalSpy>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace kestio::test {
namespace {

class StudioLaunchViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        StudioTheme::light().apply();
        view = new StudioLaunchView([this] {
            finishes.push_back({view->playAnimation()->state(), view->fade()});
        });
        view->resize(view->sizeHint());
    }

    struct Finish
    {
        QAbstractAnimation::State playing;
        qreal fade;
    };

    StudioLaunchView *view = nullptr;
    std::vector<Finish> finishes;
};

TEST_F(StudioLaunchViewTest, FinishesOnceAfterTheSweepAndTheFade)
{
    QSignalSpy faded(view->fadeAnimation(), &QVariantAnimation::finished);
    QSignalSpy swept(view->playAnimation(), &QVariantAnimation::finished);
    EXPECT_EQ(view->sweep(), 0);
    ASSERT_TRUE(showAndWait(view));
    EXPECT_EQ(view->playAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(view->playAnimation()->duration(), 800);
    EXPECT_EQ(view->fadeAnimation()->duration(), 180);
    ASSERT_TRUE(swept.wait(3000));
    EXPECT_TRUE(finishes.empty());
    EXPECT_DOUBLE_EQ(view->sweep(), 1.0);
    ASSERT_TRUE(faded.count() == 1 || faded.wait(3000));
    ASSERT_EQ(finishes.size(), 1U);
    // Called once the view is fully transparent.
    EXPECT_DOUBLE_EQ(finishes[0].fade, 1.0);
    EXPECT_DOUBLE_EQ(view->contentOpacity(), 0.0);
}

TEST_F(StudioLaunchViewTest, AClickFinishesAtOnceAndTheAnimationGoesOn)
{
    QSignalSpy faded(view->fadeAnimation(), &QVariantAnimation::finished);
    ASSERT_TRUE(showAndWait(view));
    QSignalSpy moved(view->playAnimation(), &QVariantAnimation::valueChanged);
    ASSERT_TRUE(moved.wait(2000));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(finishes.size(), 1U);
    EXPECT_EQ(finishes[0].playing, QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(finishes[0].fade, 0.0);
    ASSERT_TRUE(faded.wait(3000));
    // The owner hears of the end once more and acts only on the first call.
    EXPECT_EQ(finishes.size(), 2U);
}

TEST_F(StudioLaunchViewTest, OnlyTheAccessibilityLabelIsLookedUp)
{
    for (const char *language : {"zh-Hans", "en"}) {
        storeSetting(AppLanguage::preferenceKey, QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(view, &change);
        EXPECT_EQ(view->accessibleName(), AppLanguage::current().text("跳过 Kestio 启动动画"));
    }
    EXPECT_EQ(view->accessibleName().toStdString(), "Skip the Kestio launch animation");
    EXPECT_EQ(view->objectName(), QStringLiteral("studio.launch"));
}

TEST_F(StudioLaunchViewTest, MidwayTheAccentTicksAndPlayheadHaveComeHalfWay)
{
    ASSERT_TRUE(showAndWait(view));
    view->playAnimation()->pause();
    view->playAnimation()->setCurrentTime(400);
    // The curve is symmetric: halfway in time is halfway across.
    EXPECT_NEAR(view->sweep(), 0.5, 0.01);
    const QImage image = grabbed(view);
    saveArtifact(image, QStringLiteral("launch-midway-light"));
    saveArtifact(renderedAt(view, 2), QStringLiteral("launch-midway-2x-light"));
    // The corners are cut round; the canvas fills the middle.
    QImage content(view->size(), QImage::Format_ARGB32_Premultiplied);
    content.fill(Qt::transparent);
    view->render(&content, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(content.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(content.pixelColor(230, 160).alpha(), 255);
    EXPECT_TRUE(sameColour(pixelAt(image, {40, 160}), StudioStyle::canvas(), 3));
    StudioTheme::dark().apply();
    saveArtifact(grabbed(view), QStringLiteral("launch-midway-dark"));
}

} // namespace
} // namespace kestio::test
