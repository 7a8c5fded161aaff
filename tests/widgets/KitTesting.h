#pragma once

#include <KestioPresentation/AppLanguage.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioTheme.h>

#include <QStringList>

#include <initializer_list>

namespace kestio::test {

// Texts written as UTF-8 literals, for comparing with the widgets' texts.
inline QStringList utf8List(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts) {
        list.push_back(QString::fromUtf8(text));
    }
    return list;
}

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
