#include "KestioApplication/LocalizedCompare.h"

#include <KestioTestSupport/CaseNames.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestio {
namespace {

class LocalizedCompareTest : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(GetParam())); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(LocalizedCompareTest, OrdersDigitRunsAsNumbersAndIgnoresCase)
{
    std::vector<std::string> names{"Track 10", "track 2", "Track 1", "b", "A"};
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
        return localizedStandardCompare(a, b) < 0;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "Track 1", "track 2", "Track 10"}));
}

TEST_P(LocalizedCompareTest, IsASignedThreeWayAnswer)
{
    EXPECT_EQ(localizedStandardCompare("term 10", "Term 2"), 1);
    EXPECT_EQ(localizedStandardCompare("Term 2", "term 10"), -1);
    EXPECT_EQ(localizedStandardCompare("", ""), 0);
    EXPECT_EQ(localizedStandardCompare("", "a"), -1);
}

// The C locale is where Qt's collator would ignore numeric mode.
INSTANTIATE_TEST_SUITE_P(
    Locales,
    LocalizedCompareTest,
    ::testing::Values(QLocale::C, QLocale::English, QLocale::Chinese, QLocale::German),
    [](const ::testing::TestParamInfo<QLocale::Language> &language) {
        return QLocale::languageToString(language.param).toStdString();
    });

} // namespace
} // namespace kestio
