#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/SearchFolding.h>
#include <KestioPresentation/SystemAppearance.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestio {
namespace {

TEST(FillPlaceholdersTest, FillsEachMarkerInTheOrderItStandsLiterally)
{
    struct Case
    {
        const char *text;
        QStringList arguments;
        const char *filled;
    };
    const Case cases[] = {
        {"已导入 %lld 首，跳过 %@",
         {QStringLiteral("3"), QStringLiteral("a.mp3")},
         "已导入 3 首，跳过 a.mp3"},
        {"%@ · %@", {QStringLiteral("甲"), QStringLiteral("乙")}, "甲 · 乙"},
        // An argument's own markers and format codes stay as they are.
        {"%@ and %@", {QStringLiteral("%@"), QStringLiteral("%1 %lld")}, "%@ and %1 %lld"},
        // Markers beyond the arguments stay; extra arguments are dropped.
        {"%@ of %lld", {QStringLiteral("2")}, "2 of %lld"},
        {"no marker", {QStringLiteral("x")}, "no marker"},
        // Only the two markers count; other percent signs are plain text.
        {"100% %d %s %ld %@", {QStringLiteral("x")}, "100% %d %s %ld x"},
        {"%ll%@", {QStringLiteral("x")}, "%llx"},
        {"", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.text), c.arguments),
                  QString::fromUtf8(c.filled));
    }
}

TEST(SearchFoldingTest, ContainmentIgnoresCaseDiacriticsAndWidth)
{
    struct Case
    {
        const char *text;
        const char *query;
        bool contained;
    };
    const Case cases[] = {
        {"Café del Mar", "cafe", true},
        {"CAFÉ", "café", true},
        {"Beyoncé – Halo", "BEYONCE", true},
        {"Straße", "STRASSE", true},
        {"Ｆｕｌｌ Ｗｉｄｔｈ", "full", true},
        {"夜曲 Nocturne", "夜曲", true},
        {"夜曲", "曲夜", false},
        {"Résumé", "resume", true},
        {"Zoë", "zoe", true},
        {"Firefox", "chrome", false},
        {"anything", "", true},
        {"", "a", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.query);
        EXPECT_EQ(searchContains(QString::fromUtf8(c.text), QString::fromUtf8(c.query)),
                  c.contained);
    }
}

TEST(SearchFoldingTest, EveryWordMustBeContainedInAnyOrder)
{
    const QString title = QStringLiteral("Google Chrome — Kestio Docs");
    EXPECT_TRUE(searchContainsAll(title, {QStringLiteral("docs"), QStringLiteral("chrome")}));
    EXPECT_TRUE(searchContainsAll(title, {QStringLiteral("chr"), QStringLiteral("hrom")}));
    EXPECT_FALSE(searchContainsAll(title, {QStringLiteral("docs"), QStringLiteral("firefox")}));
    EXPECT_TRUE(searchContainsAll(title, {}));
}

TEST(SystemAppearanceTest, TellsOnlyOfChanges)
{
    SystemAppearance &appearance = SystemAppearance::shared();
    appearance.setPrefersDark(false);
    appearance.setReducedMotion(false);
    QSignalSpy dark(&appearance, &SystemAppearance::prefersDarkChanged);
    QSignalSpy motion(&appearance, &SystemAppearance::reducedMotionChanged);
    appearance.setPrefersDark(true);
    appearance.setPrefersDark(true);
    appearance.setReducedMotion(true);
    appearance.setReducedMotion(false);
    EXPECT_EQ(dark.count(), 1);
    EXPECT_EQ(motion.count(), 2);
    EXPECT_TRUE(appearance.prefersDark());
    EXPECT_FALSE(appearance.reducedMotion());
    appearance.setPrefersDark(false);
}

} // namespace
} // namespace kestio
