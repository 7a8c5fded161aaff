#pragma once

#include <KestioPresentation/AppLanguage.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioTheme.h>

namespace kestio::test {

// The kit's widget tests: Chinese, whose texts are the keys themselves, in the light theme,
// which is restored after each test.
class KitTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        StudioTheme::light().apply();
    }

    void TearDown() override
    {
        StudioTheme::light().apply();
        WidgetTest::TearDown();
    }
};

} // namespace kestio::test
