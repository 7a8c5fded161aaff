#include <KestioPresentation/AppUpdates.h>
#include <KestioTestSupport/FakeUpdater.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestio {
namespace {

using test::FakeUpdater;

struct Fixture
{
    Fixture()
    {
        auto owned = std::make_unique<FakeUpdater>(&calls);
        updater = owned.get();
        updates = std::make_unique<AppUpdates>(std::move(owned));
    }

    std::vector<std::string> calls;
    FakeUpdater *updater = nullptr;
    std::unique_ptr<AppUpdates> updates;
};

TEST(AppUpdatesTest, SettingsAppearOnlyOnceAllThreeValuesHaveReported)
{
    Fixture f;
    EXPECT_FALSE(f.updates->settings());
    f.updater->report(true, std::nullopt, false);
    EXPECT_FALSE(f.updates->settings());
    f.updater->report(std::nullopt, true, true);
    EXPECT_FALSE(f.updates->settings());
    f.updater->report(false, true, true);
    ASSERT_TRUE(f.updates->settings());
    EXPECT_FALSE(f.updates->settings()->canCheck);
    EXPECT_TRUE(f.updates->settings()->automatic);
}

TEST(AppUpdatesTest, AutomaticIsCheckingAndDownloadingAsReported)
{
    struct Case
    {
        bool checks;
        bool downloads;
        bool automatic;
    };
    for (const Case &c : {Case{true, true, true},
                          Case{true, false, false},
                          Case{false, true, false},
                          Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.checks << c.downloads);
        Fixture f;
        f.updater->report(true, c.checks, c.downloads);
        ASSERT_TRUE(f.updates->settings());
        EXPECT_EQ(f.updates->settings()->automatic, c.automatic);
        EXPECT_TRUE(f.updates->settings()->canCheck);
    }
}

TEST(AppUpdatesTest, SwitchingOnChecksFirstAndSwitchingOffStopsDownloadingFirst)
{
    struct Case
    {
        bool checks;
        bool downloads;
        bool value;
        std::vector<std::string> calls;
        bool automaticAfter;
    };
    const Case cases[] = {
        {true, false, true, {"checks on", "downloads on"}, true},
        {false, false, true, {"checks on", "downloads on"}, true},
        {true, true, false, {"downloads off", "checks off"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.checks << c.downloads << c.value);
        Fixture f;
        f.updater->report(true, c.checks, c.downloads);
        // A copy, as the menu and the settings window hold it: each setter's report
        // replaces the settings.
        const auto setAutomatic = f.updates->settings()->setAutomatic;
        setAutomatic(c.value);
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_EQ(f.updates->settings()->automatic, c.automaticAfter);
    }
}

TEST(AppUpdatesTest, TheCheckActionAsksTheUpdater)
{
    Fixture f;
    f.updater->report(true, false, false);
    f.updates->settings()->check();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"check"}));
}

TEST(AppUpdatesTest, WithoutAnUpdaterThereAreNeverSettings)
{
    AppUpdates updates(nullptr);
    EXPECT_FALSE(updates.settings());
}

} // namespace
} // namespace kestio
