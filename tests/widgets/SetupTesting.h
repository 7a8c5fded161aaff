#pragma once

#include <KestioApplication/RecordingWorkflow.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeLibraries.h>
#include <KestioTestSupport/FakeRecording.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioLanguage.h>

#include <QImage>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace kestio::test {

// A shell that only counts and answers display 1 as the main one.
class SetupShell : public StudioShell
{
public:
    void hideStudio() override { ++hides; }
    void unhideStudio() override {}
    void activateStudio() override {}
    int runAlert(const StudioAlert &) override { return 0; }
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &) override { return {}; }
    std::uint32_t mainDisplayID() override { return 1; }

    int hides = 0;
};

// The preview still: each request waits at its own gate and answers the next queued image,
// or fails when a failure is queued instead.
struct FakePreviewStills
{
    struct Answer
    {
        QImage image;
        std::exception_ptr failure;
    };

    std::deque<Answer> answers;
    std::vector<std::shared_ptr<FakeGate>> gates;
    bool hold = false;

    StudioModel::PreviewSelection function()
    {
        return [this](RecordingSelection) -> QCoro::Task<QImage> {
            auto gate = std::make_shared<FakeGate>();
            if (hold) {
                gate->hold();
            }
            gates.push_back(gate);
            Answer answer = answers.empty() ? Answer{} : answers.front();
            if (!answers.empty()) {
                answers.pop_front();
            }
            co_await gate->pass();
            if (answer.failure) {
                std::rethrow_exception(answer.failure);
            }
            co_return answer.image;
        };
    }
};

// Displays 1 ("Main") and 2 (unnamed); windows 10 (titled like its application) and 11 on
// display 1, 20 on display 2; applications 100 (owns 10 and 20), 101 (owns 11) and 102.
inline RecordingCatalog setupCatalog()
{
    RecordingCatalog catalog;
    catalog.displays = {{1, "Main"}, {2, std::nullopt}};
    catalog.windows = {{10, 100, "Code", "Code", 1},
                       {11, 101, "bash", "终端", 1},
                       {20, 100, "Notes", "Code", 2}};
    catalog.applications = {{100, "Code", "code"}, {101, "终端", "xterm"}, {102, "Files", "files"}};
    return catalog;
}

// The setup screen's tests read its texts in Simplified Chinese, whose keys they are.
class SetupWidgetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        applyInterfaceLanguage();
    }
    void TearDown() override
    {
        // Leaves the tables that show the keys, as the suite starts: later suites compare
        // texts with their keys.
        applyInterfaceLanguage();
        removeSetting(AppLanguage::preferenceKey);
        WidgetTest::TearDown();
    }
};

// The real controller and workflow over the fakes, with probes the test answers.
class SetupFixture : public SetupWidgetTest
{
protected:
    void SetUp() override
    {
        SetupWidgetTest::SetUp();
        sources->listed = setupCatalog();
        model = std::make_unique<StudioModel>(
            workflow,
            library,
            music,
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            stills.function(),
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [this](bool prompt) {
                inputAsked.push_back(prompt);
                return prompt ? inputAfterAsking : inputGranted;
            },
            [this](bool prompt) {
                accessibilityAsked.push_back(prompt);
                return prompt ? accessibilityAfterAsking : accessibilityGranted;
            },
            shell,
            [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });
    }

    void TearDown() override
    {
        model.reset();
        settle();
        SetupWidgetTest::TearDown();
    }

    // The setup stage with the catalog loaded.
    void loadCatalog()
    {
        model->newRecording();
        wait(model->refreshSources());
        settle();
    }

    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>();
    std::shared_ptr<FakeRecordingWorkspace> workspace = std::make_shared<FakeRecordingWorkspace>();
    std::shared_ptr<RecordingWorkflow> workflow = RecordingWorkflow::create(sources, workspace);
    std::shared_ptr<FakeRecordingLibrary> library = std::make_shared<FakeRecordingLibrary>();
    std::shared_ptr<FakeMusicLibrary> music = std::make_shared<FakeMusicLibrary>();
    std::shared_ptr<SetupShell> shell = std::make_shared<SetupShell>();
    FakePreviewStills stills;
    bool inputGranted = true;
    bool inputAfterAsking = true;
    bool accessibilityGranted = true;
    bool accessibilityAfterAsking = true;
    std::vector<bool> inputAsked;
    std::vector<bool> accessibilityAsked;
    std::unique_ptr<StudioModel> model;
};

} // namespace kestio::test
