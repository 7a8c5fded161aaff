#include <KestioAppCore/DesktopAppearance.h>
#include <KestioPresentation/SystemAppearance.h>
#include <KestioTestSupport/FakePortal.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QScreen>

namespace kestio {
namespace {

class DesktopAppearanceTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        SystemAppearance::shared().setPrefersDark(false);
        SystemAppearance::shared().setReducedMotion(false);
        m_bus = std::make_unique<test::PrivateBus>(m_busFolder.path());
    }

    void TearDown() override
    {
        SystemAppearance::shared().setPrefersDark(false);
        SystemAppearance::shared().setReducedMotion(false);
        StudioTheme::light().apply();
        WidgetTest::TearDown();
    }

    test::TempDir m_busFolder;
    std::unique_ptr<test::PrivateBus> m_bus;
};

TEST_F(DesktopAppearanceTest, OnlyADarkColourSchemeIsDarkAndOnlyAnimationsOffReduceMotion)
{
    struct Case
    {
        const char *name;
        std::optional<test::FakePortalSettings::Values> portal;
        bool dark;
        bool reduced;
    };
    const Case cases[] = {
        {"dark", test::FakePortalSettings::Values{1u, true}, true, false},
        {"light", test::FakePortalSettings::Values{2u, std::nullopt}, false, false},
        {"no preference", test::FakePortalSettings::Values{0u, false}, false, true},
        {"unknown value", test::FakePortalSettings::Values{7u, true}, false, false},
        {"settings missing", test::FakePortalSettings::Values{}, false, false},
        {"no portal", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the opposite, so that each read shows.
        SystemAppearance::shared().setPrefersDark(!c.dark);
        SystemAppearance::shared().setReducedMotion(!c.reduced);
        std::optional<test::FakePortalSettings> portal;
        if (c.portal) {
            portal.emplace(*c.portal);
        }
        DesktopAppearance reader(SystemAppearance::shared());
        reader.start();
        EXPECT_EQ(SystemAppearance::shared().prefersDark(), c.dark);
        EXPECT_EQ(SystemAppearance::shared().reducedMotion(), c.reduced);
    }
}

TEST_F(DesktopAppearanceTest, ASystemThemeFollowsTheDesktopWhileTheWidgetsAreShown)
{
    test::FakePortalSettings portal({1u, true});
    DesktopAppearance reader(SystemAppearance::shared());
    reader.start();
    storeSetting(StudioTheme::preferenceKey, QStringLiteral("system"));
    StudioTheme::current().apply();

    QWidget window;
    window.setAutoFillBackground(true);
    auto *well = new StudioPreviewWell(&window);
    well->setGeometry(20, 20, 200, 120);
    window.resize(240, 160);
    ASSERT_TRUE(test::showAndWait(&window, QSize(240, 160)));
    const auto onScreen = [&](QPointF point) {
        return test::pixelAt(window.screen()->grabWindow(window.winId()).toImage(), point);
    };
    EXPECT_PRED3(test::sameColour, onScreen({5, 5}), QColor(0x242833), 1);
    EXPECT_PRED3(test::sameColour, onScreen({120, 80}), QColor(0x181D26), 1);

    portal.setColorScheme(2);
    ASSERT_TRUE(QTest::qWaitFor([] { return !StudioStyle::isDark(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return test::sameColour(onScreen({120, 80}), QColor(0xEAEFF5));
        },
        5000));
    EXPECT_PRED3(test::sameColour, onScreen({5, 5}), QColor(0xF7F8FB), 1);
    EXPECT_EQ(window.findChild<StudioPreviewWell *>(), well);

    portal.setColorScheme(1);
    ASSERT_TRUE(QTest::qWaitFor([] { return StudioStyle::isDark(); }, 5000));
    portal.setEnableAnimations(false);
    ASSERT_TRUE(QTest::qWaitFor([] { return SystemAppearance::shared().reducedMotion(); }, 5000));
}

TEST_F(DesktopAppearanceTest, WithoutASessionBusTheAppearanceStaysAsItIs)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestio-bus", 1);
    SystemAppearance::shared().setPrefersDark(false);
    DesktopAppearance reader(SystemAppearance::shared());
    reader.start();
    EXPECT_FALSE(SystemAppearance::shared().prefersDark());
    setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().c_str(), 1);
}

} // namespace
} // namespace kestio
