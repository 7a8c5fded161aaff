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

// The studio window over the real controller and workflow on fakes: the recording and
// music libraries, the capture sources, the shell and two permission probes that record
// how they were asked. The window is made by the test (as the scenes make it).
class StudioWindowTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        sources->listed = sampleCatalog();
        model = std::make_unique<StudioModel>(
            workflow,
            library,
            music,
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [this](bool prompt) {
                inputAsked.push_back(prompt);
                return true;
            },
            [this](bool prompt) {
                accessibilityAsked.push_back(prompt);
                return true;
            },
            shell,
            [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });
        probe = std::make_unique<StudioModelProbe>(*model);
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
        WidgetTest::TearDown();
        model.reset();
        settle();
    }

    StudioWindow *openWindow()
    {
        window = new StudioWindow(*model, services);
        window->present();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
        return window;
    }

    CallLog log;
    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>(&log);
    std::shared_ptr<FakeRecordingWorkspace> workspace =
        std::make_shared<FakeRecordingWorkspace>(&log);
    std::shared_ptr<RecordingWorkflow> workflow = RecordingWorkflow::create(sources, workspace);
    std::shared_ptr<FakeRecordingLibrary> library = std::make_shared<FakeRecordingLibrary>();
    std::shared_ptr<FakeMusicLibrary> music = std::make_shared<FakeMusicLibrary>();
    std::shared_ptr<FakeStudioShell> shell = std::make_shared<FakeStudioShell>();
    std::vector<bool> inputAsked;
    std::vector<bool> accessibilityAsked;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<StudioModelProbe> probe;
    StudioViewServices services;
    int opens = 0;
    int settingsOpened = 0;
    std::vector<QuitOrigin> quits;
    QPointer<StudioWindow> window;
};

} // namespace kestio::test
