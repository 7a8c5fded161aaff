#include <KestioPresentation/AppLanguage.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioListEmptyState.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/StudioViewTexts.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QLabel>
#include <QPushButton>

namespace kestio {
namespace {

class StudioLanguageTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    }
    void TearDown() override
    {
        removeSetting(AppLanguage::preferenceKey);
        applyInterfaceLanguage();
        WidgetTest::TearDown();
    }
};

TEST_F(StudioLanguageTest, ShownWidgetsLookTheirTextsUpAgainWhenTheLanguageChanges)
{
    storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
    applyInterfaceLanguage();
    StudioWorkspaceTitle title(StudioTheme::dark().titleKey());
    StudioListEmptyState::Content content;
    content.title = StudioTheme::light().titleKey();
    content.actionTitle = StudioTheme::system().titleKey();
    content.actionIdentifier = QStringLiteral("test.action");
    StudioListEmptyState placeholder(content, {});
    ASSERT_TRUE(test::showAndWait(&title));
    ASSERT_TRUE(test::showAndWait(&placeholder));
    EXPECT_EQ(title.titleLabel()->text(), QStringLiteral("深色"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    // Qt's own dialogs speak it too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    storeSetting(AppLanguage::preferenceKey, QStringLiteral("en"));
    applyInterfaceLanguage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return title.titleLabel()->text() == u"Dark"; }));
    EXPECT_EQ(placeholder.titleLabel()->text(), QStringLiteral("Light"));
    EXPECT_EQ(placeholder.actionButton()->text(), QStringLiteral("Follow System"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    // Back to Chinese, which has no table of its own: the widgets are still told.
    storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
    applyInterfaceLanguage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return title.titleLabel()->text() == u"深色"; }));
    EXPECT_EQ(placeholder.actionButton()->text(), QStringLiteral("跟随系统"));
}

TEST_F(StudioLanguageTest, TheEnglishTableHoldsEveryViewKey)
{
    const AppLanguage english = AppLanguage::english();
    for (const char *key : studioViewTextKeys()) {
        SCOPED_TRACE(key);
        EXPECT_NE(english.text(key), QString::fromUtf8(key));
    }
}

} // namespace
} // namespace kestio
