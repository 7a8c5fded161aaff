#pragma once

#include "../unit/KestioPresentation/StudioRecordingTesting.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioViewServices.h>
#include <KestioViews/StudioWindow.h>

#include <memory>
#include <vector>

namespace kestio::test {

// The studio window over the real controller and workflow on fakes, with the sample
// catalog listed. The window is made by the test, as the scenes make it, with services
// that count what the views ask of them.
class StudioWindowTest : public StudioFixtureOn<WidgetTest>
{
protected:
    void SetUp() override
    {
        StudioFixtureOn<WidgetTest>::SetUp();
        sources->listed = sampleCatalog();
        services.shell = shell;
        services.openStudio = [this] {
            ++opens;
        };
        services.requestQuit = [this](QuitOrigin origin) {
            quits.push_back(origin);
            return QuitReply::Cancel;
        };
        services.openSettings = [this] {
            ++settingsOpened;
        };
    }

    void TearDown() override
    {
        delete window.data();
        settle();
        StudioFixtureOn<WidgetTest>::TearDown();
    }

    StudioWindow *openWindow()
    {
        window = new StudioWindow(*model, services);
        window->present();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
        return window;
    }

    StudioViewServices services;
    int opens = 0;
    int settingsOpened = 0;
    std::vector<QuitOrigin> quits;
    QPointer<StudioWindow> window;
};

} // namespace kestio::test
