#include <KestioApplication/CaptureFailure.h>
#include <KestioPresentation/AppLanguage.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

// The Chinese table holds only the Linux wording of keys that name the other platform's
// places; every other key is shown as it is.
TEST(ChineseWordingTest, KeysNamingTheOtherPlatformGetLinuxWordingAndOthersStay)
{
    AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    const AppLanguage chinese = AppLanguage::simplifiedChinese();
    const char *permission = "请在系统设置中允许 Kestio 录制屏幕，然后重试。";
    ASSERT_STREQ(CaptureFailureTexts::text(CaptureFailureCase::Permission), permission);
    EXPECT_EQ(chinese.text(permission),
              QStringLiteral("请在桌面环境的设置中允许 Kestio 录制屏幕，然后重试。"));
    for (const char *key : {"检查更新…", "继续使用 Kestio", "一个不在任何表里的键"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(chinese.text(key), QString::fromUtf8(key));
    }
}

} // namespace
} // namespace kestio
