#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/RecordingTitle.h>
#include <KestioPresentation/StudioTexts.h>
#include <KestioPresentation/StudioValues.h>

#include <QLocale>
#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace kestio {
namespace {

QSettings studioSettings()
{
    return QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
}

class AppLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    }
    void TearDown() override
    {
        studioSettings().remove(QString::fromUtf8(AppLanguage::preferenceKey));
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    }

    static void store(const std::optional<QString> &value)
    {
        QSettings settings = studioSettings();
        if (value) {
            settings.setValue(QString::fromUtf8(AppLanguage::preferenceKey), *value);
        } else {
            settings.remove(QString::fromUtf8(AppLanguage::preferenceKey));
        }
        settings.sync();
    }
};

TEST_F(AppLanguageTest, CasesAndRawValues)
{
    const auto all = AppLanguage::allCases();
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0], AppLanguage::simplifiedChinese());
    EXPECT_EQ(all[1], AppLanguage::english());
    EXPECT_EQ(AppLanguage::simplifiedChinese().rawValue(), QStringLiteral("zh-Hans"));
    EXPECT_EQ(AppLanguage::english().rawValue(), QStringLiteral("en"));
    EXPECT_EQ(AppLanguage::simplifiedChinese().nativeName(), QStringLiteral("简体中文"));
    EXPECT_EQ(AppLanguage::english().nativeName(), QStringLiteral("English"));
    EXPECT_EQ(AppLanguage::english().locale().language(), QLocale::English);
    EXPECT_EQ(AppLanguage::simplifiedChinese().locale().language(), QLocale::Chinese);
    EXPECT_EQ(AppLanguage::simplifiedChinese().locale().script(), QLocale::SimplifiedHanScript);
    EXPECT_EQ(QString::fromUtf8(AppLanguage::preferenceKey), QStringLiteral("interfaceLanguage"));
    EXPECT_EQ(AppLanguage::fromRawValue(u"en"), AppLanguage::english());
    EXPECT_EQ(AppLanguage::fromRawValue(u"zh-Hans"), AppLanguage::simplifiedChinese());
    EXPECT_EQ(AppLanguage::fromRawValue(u"EN"), std::nullopt);
    EXPECT_EQ(AppLanguage::fromRawValue(u"zh-hans"), std::nullopt);
}

TEST_F(AppLanguageTest, SystemDefaultTakesTheFirstEnglishOrSimplifiedChinese)
{
    struct Case
    {
        QStringList uiLanguages;
        AppLanguage expected;
    };
    const Case cases[] = {
        {{QStringLiteral("zh-CN"), QStringLiteral("en")}, AppLanguage::simplifiedChinese()},
        {{QStringLiteral("zh-TW"), QStringLiteral("en")}, AppLanguage::english()},
        {{QStringLiteral("en-GB")}, AppLanguage::english()},
        {{QStringLiteral("de")}, AppLanguage::english()},
        {{}, AppLanguage::english()},
        {{QStringLiteral("de-DE"), QStringLiteral("zh-Hans-CN"), QStringLiteral("en")},
         AppLanguage::simplifiedChinese()},
        {{QStringLiteral("zh_SG")}, AppLanguage::simplifiedChinese()},
        {{QStringLiteral("zh")}, AppLanguage::simplifiedChinese()},
        {{QStringLiteral("zh-Hant-CN"), QStringLiteral("zh-HK"), QStringLiteral("zh-MO")},
         AppLanguage::english()},
        {{QStringLiteral("fr"), QStringLiteral("en-US"), QStringLiteral("zh-CN")},
         AppLanguage::english()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uiLanguages.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(AppLanguage::systemDefault(c.uiLanguages), c.expected);
    }
}

TEST_F(AppLanguageTest, CurrentHonoursOnlyAnExactStoredRawValue)
{
    struct Case
    {
        std::optional<QString> stored;
        std::optional<AppLanguage> expected; // none: the system default
    };
    const Case cases[] = {
        {QStringLiteral("en"), AppLanguage::english()},
        {QStringLiteral("zh-Hans"), AppLanguage::simplifiedChinese()},
        {QStringLiteral("EN"), std::nullopt},
        {QStringLiteral("fr"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<nothing>")).toStdString());
        store(c.stored);
        EXPECT_EQ(AppLanguage::current(), c.expected.value_or(AppLanguage::systemDefault()));
        // Read on every call: a change is in force at once, and the bad value stays.
        store(QStringLiteral("en"));
        EXPECT_EQ(AppLanguage::current(), AppLanguage::english());
        store(c.stored);
        EXPECT_EQ(studioSettings().value(QString::fromUtf8(AppLanguage::preferenceKey)).toString(),
                  c.stored.value_or(QString()));
    }
}

TEST_F(AppLanguageTest, TextComesFromTheLanguagesOwnTableElseTheKey)
{
    const char *key = QT_TRANSLATE_NOOP("Kestio", "显示器 %@");
    EXPECT_EQ(AppLanguage::english().text(key), QStringLiteral("Display %@"));
    EXPECT_EQ(AppLanguage::simplifiedChinese().text(key), QStringLiteral("显示器 %@"));
    EXPECT_EQ(AppLanguage::english().text("没有这条文字"), QStringLiteral("没有这条文字"));

    AppLanguage::setTranslationsFolder(QStringLiteral("/nonexistent/translations"));
    EXPECT_EQ(AppLanguage::english().text(key), QStringLiteral("显示器 %@"));
}

TEST_F(AppLanguageTest, EnglishTableHoldsEveryControllerKey)
{
    for (const char *key : studioTextKeys()) {
        SCOPED_TRACE(key);
        EXPECT_NE(AppLanguage::english().text(key), QString::fromUtf8(key));
    }
}

TEST_F(AppLanguageTest, DisplayTitles)
{
    const CaptureDisplay unnamed{2, std::nullopt};
    const CaptureDisplay named{7, std::string("DP-1 %@")};
    EXPECT_EQ(displayTitle(unnamed, AppLanguage::simplifiedChinese()), QStringLiteral("显示器 2"));
    EXPECT_EQ(displayTitle(unnamed, AppLanguage::english()), QStringLiteral("Display 2"));
    EXPECT_EQ(displayTitle(named, AppLanguage::simplifiedChinese()), QStringLiteral("DP-1 %@"));
    EXPECT_EQ(displayTitle(named, AppLanguage::english()), QStringLiteral("DP-1 %@"));
    store(QStringLiteral("en"));
    EXPECT_EQ(displayTitle(unnamed), QStringLiteral("Display 2"));
}

TEST_F(AppLanguageTest, PlaceholderIsReplacedLiterally)
{
    EXPECT_EQ(fillPlaceholder(QStringLiteral("录制 · %@"), QStringLiteral("%1 %@ %s")),
              QStringLiteral("录制 · %1 %@ %s"));
    EXPECT_EQ(fillPlaceholder(QStringLiteral("%s %d 100%"), QStringLiteral("x")),
              QStringLiteral("%s %d 100%"));
}

TEST_F(AppLanguageTest, RecordedAtTextInBothLanguagesAtUTC)
{
    // 2024-03-05 14:07:09 UTC.
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1709647629));
    EXPECT_EQ(RecordingTitle::recordedAtText(date, AppLanguage::english()),
              QStringLiteral("Mar 5, 14:07"));
    EXPECT_EQ(RecordingTitle::recordedAtText(date, AppLanguage::simplifiedChinese()),
              QStringLiteral("3月5日 14:07"));
    store(QStringLiteral("en"));
    EXPECT_EQ(RecordingTitle::recordedAtText(date), QStringLiteral("Mar 5, 14:07"));
}

TEST_F(AppLanguageTest, SourceModesAndTheirRawValues)
{
    ASSERT_EQ(kAllStudioSourceModes.size(), 3U);
    EXPECT_STREQ(rawValue(StudioSourceMode::Window), "窗口");
    EXPECT_STREQ(rawValue(StudioSourceMode::Application), "应用");
    EXPECT_STREQ(rawValue(StudioSourceMode::Display), "整屏");
    for (StudioSourceMode mode : kAllStudioSourceModes) {
        EXPECT_EQ(studioSourceModeFromRawValue(rawValue(mode)), mode);
    }
    EXPECT_EQ(studioSourceModeFromRawValue("窗"), std::nullopt);
    EXPECT_EQ(studioSourceModeFromRawValue("window"), std::nullopt);
}

} // namespace
} // namespace kestio
