#include "StudioRecordingTesting.h"

#include <KestioApplication/RecordingWorkflowError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

std::vector<std::uint32_t> windowIDs(const std::vector<CaptureWindow> &windows)
{
    std::vector<std::uint32_t> ids;
    for (const CaptureWindow &window : windows) {
        ids.push_back(window.windowID);
    }
    return ids;
}

std::vector<std::int32_t> processIDs(const std::vector<CaptureApplication> &applications)
{
    std::vector<std::int32_t> ids;
    for (const CaptureApplication &application : applications) {
        ids.push_back(application.processID);
    }
    return ids;
}

RecordingSelection selectionOf(RecordingPrimary primary,
                               std::uint32_t display,
                               std::optional<std::int32_t> additional = std::nullopt)
{
    RecordingSelection selection;
    selection.primary = primary;
    selection.displayID = display;
    selection.additionalAppPID = additional;
    return selection;
}

struct DerivedCase
{
    const char *name;
    bool withCatalog;
    StudioSourceMode mode;
    std::optional<std::uint32_t> display;
    std::optional<std::uint32_t> window;
    std::optional<std::int32_t> application;
    std::optional<std::int32_t> target;
    std::vector<std::uint32_t> windows;
    std::vector<std::int32_t> targets;
    std::optional<RecordingSelection> selection;
    QString sourceName;
};

// Written out, not looked up: a lookup here would read the settings before main() points
// them at the test's own folder, and every test process would share the user's.
const QString kUnnamedDisplay = QStringLiteral("显示器 2");

const DerivedCase kDerivedCases[] = {
    {"NoCatalogWindowMode",
     false,
     StudioSourceMode::Window,
     1,
     10,
     {},
     {},
     {},
     {},
     {},
     QStringLiteral("选择录制窗口")},
    {"NoCatalogApplicationMode",
     false,
     StudioSourceMode::Application,
     1,
     {},
     100,
     {},
     {},
     {},
     {},
     QStringLiteral("选择录制应用")},
    {"NoCatalogDisplayMode",
     false,
     StudioSourceMode::Display,
     1,
     {},
     {},
     {},
     {},
     {},
     {},
     QStringLiteral("选择显示器")},
    {"WindowOnAnotherDisplay",
     true,
     StudioSourceMode::Window,
     1,
     20,
     {},
     101,
     {10, 11},
     {100, 101, 102},
     {},
     QStringLiteral("选择录制窗口")},
    {"AdditionalEqualsPrimary",
     true,
     StudioSourceMode::Window,
     1,
     10,
     {},
     100,
     {10, 11},
     {101, 102},
     selectionOf(RecordingPrimary::window(10), 1),
     QStringLiteral("Editor")},
    {"WindowWithAdditional",
     true,
     StudioSourceMode::Window,
     1,
     11,
     {},
     100,
     {10, 11},
     {100, 102},
     selectionOf(RecordingPrimary::window(11), 1, 100),
     QStringLiteral("Terminal")},
    {"ApplicationWithAdditional",
     true,
     StudioSourceMode::Application,
     2,
     {},
     101,
     102,
     {20},
     {100, 102},
     selectionOf(RecordingPrimary::application(101), 2, 102),
     QStringLiteral("XTerm")},
    {"ApplicationNotListed",
     true,
     StudioSourceMode::Application,
     1,
     {},
     999,
     {},
     {10, 11},
     {100, 101, 102},
     {},
     QStringLiteral("选择录制应用")},
    {"DisplayModeDropsTheTarget",
     true,
     StudioSourceMode::Display,
     2,
     20,
     {},
     101,
     {20},
     {},
     selectionOf(RecordingPrimary::display(2), 2),
     kUnnamedDisplay},
    {"NamedDisplay",
     true,
     StudioSourceMode::Display,
     1,
     {},
     {},
     {},
     {10, 11},
     {},
     selectionOf(RecordingPrimary::display(1), 1),
     QStringLiteral("Main")},
    {"DisplayNotListed",
     true,
     StudioSourceMode::Display,
     3,
     {},
     {},
     {},
     {},
     {},
     {},
     QStringLiteral("选择显示器")},
    {"NoDisplayChosen",
     true,
     StudioSourceMode::Window,
     {},
     10,
     {},
     {},
     {},
     {100, 101, 102},
     {},
     QStringLiteral("选择录制窗口")},
};

class DerivedValuesTest : public RecordingFixture, public ::testing::WithParamInterface<DerivedCase>
{};

TEST_P(DerivedValuesTest, FollowTheCatalogAndTheChoice)
{
    const DerivedCase &c = GetParam();
    if (c.withCatalog) {
        sources->listed = sampleCatalog();
        model->newRecording();
        wait(model->refreshSources());
    }
    model->setSourceMode(c.mode);
    model->setDisplayID(c.display);
    model->setWindowID(c.window);
    model->setApplicationPID(c.application);
    model->setTargetPID(c.target);

    EXPECT_EQ(windowIDs(model->windows()), c.windows);
    EXPECT_EQ(processIDs(model->targets()), c.targets);
    EXPECT_EQ(model->selection(), c.selection);
    EXPECT_EQ(model->ready(), c.selection.has_value());
    EXPECT_EQ(model->sourceName(), c.sourceName);
    if (const auto selection = model->selection()) {
        EXPECT_FALSE(selection->expectedOwnerPID);
        EXPECT_FALSE(selection->expectedBundleIdentifier);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         DerivedValuesTest,
                         ::testing::ValuesIn(kDerivedCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(RecordingFixture, PromptsAreLookedUpInTheInterfaceLanguage)
{
    useLanguage(QStringLiteral("en"));
    EXPECT_EQ(model->sourceName(), QStringLiteral("Choose a Window"));
    model->setSourceMode(StudioSourceMode::Application);
    EXPECT_EQ(model->sourceName(), QStringLiteral("Choose an Application"));
    model->setSourceMode(StudioSourceMode::Display);
    EXPECT_EQ(model->sourceName(), QStringLiteral("Choose a Display"));
}

TEST_F(RecordingFixture, AnAgentSessionMakesTheChoiceUnready)
{
    chooseWindow();
    recordAgentSession();
    EXPECT_TRUE(model->selection());
    EXPECT_FALSE(model->ready());
}

struct RevalidationCase
{
    const char *name;
    std::vector<CaptureDisplay> displays;
    std::uint32_t mainDisplay;
    std::optional<std::uint32_t> chosenBefore;
    std::optional<std::uint32_t> displayAfter;
    std::optional<std::uint32_t> windowAfter;
};

const RevalidationCase kRevalidationCases[] = {
    {"KeepsAListedDisplay", {{1, "Main"}, {2, {}}}, 2, 1, 1, 10},
    {"MainDisplayWhenTheChosenOneIsGone", {{1, "Main"}, {2, {}}}, 2, 7, 2, {}},
    {"FirstDisplayWhenTheMainOneIsNotListed", {{2, {}}, {1, "Main"}}, 9, 7, 2, {}},
    {"MainDisplayWithoutAChoice", {{1, "Main"}, {2, {}}}, 1, {}, 1, 10},
    {"NoDisplayAtAll", {}, 1, 1, {}, {}},
};

class RevalidationTest : public RecordingFixture,
                         public ::testing::WithParamInterface<RevalidationCase>
{};

TEST_P(RevalidationTest, ARefreshRevalidatesTheChoice)
{
    const RevalidationCase &c = GetParam();
    RecordingCatalog catalog = sampleCatalog();
    catalog.displays = c.displays;
    sources->listed = catalog;
    scripted->mainDisplay = c.mainDisplay;
    model->newRecording();
    model->setDisplayID(c.chosenBefore);
    model->setWindowID(10);
    model->setApplicationPID(555);
    model->setSourceMode(StudioSourceMode::Window);
    model->setTargetPID(100);
    model->setNotice(QStringLiteral("old"));

    wait(model->refreshSources());

    EXPECT_EQ(model->catalog(), catalog);
    EXPECT_EQ(model->displayID(), c.displayAfter);
    EXPECT_EQ(model->windowID(), c.windowAfter);
    EXPECT_FALSE(model->applicationPID());
    // Application 100 owns window 10: it is the primary once that window is kept.
    EXPECT_EQ(model->targetPID(), c.windowAfter ? std::nullopt : std::optional<std::int32_t>(100));
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(inputAsked, std::vector<bool>{false});
    EXPECT_EQ(accessibilityAsked, std::vector<bool>{false});
    EXPECT_TRUE(model->canObserveInput());
    EXPECT_TRUE(model->canReadControls());
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         RevalidationTest,
                         ::testing::ValuesIn(kRevalidationCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(RecordingFixture, RefreshDoesNothingOutsideSetupOrWhileLoading)
{
    wait(model->refreshSources());
    EXPECT_EQ(sources->catalogGate.calls(), 0);

    model->newRecording();
    sources->catalogGate.hold();
    auto first = model->refreshSources();
    settle();
    EXPECT_TRUE(model->loading());
    wait(model->refreshSources());
    EXPECT_EQ(sources->catalogGate.calls(), 1);
    sources->catalogGate.release();
    wait(std::move(first));
    EXPECT_FALSE(model->loading());
}

TEST_F(RecordingFixture, LeavingSetupDuringTheLoadPublishesNothing)
{
    sources->listed = sampleCatalog();
    model->newRecording();
    sources->catalogGate.hold();
    auto refresh = model->refreshSources();
    settle();
    model->showLibrary();
    ASSERT_EQ(model->stage(), Stage::Library);
    EXPECT_FALSE(model->loading());

    int loadingChanges = 0;
    QObject::connect(model.get(), &StudioModel::loadingChanged, [&] { ++loadingChanges; });
    sources->catalogGate.release();
    wait(std::move(refresh));
    EXPECT_FALSE(model->catalog());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(loadingChanges, 0);
    EXPECT_TRUE(inputAsked.empty());
}

TEST_F(RecordingFixture, AFailedRefreshKeepsTheOldCatalog)
{
    chooseWindow();
    sources->catalogGate.failWith(CaptureFailure(CaptureFailureCase::Permission));
    wait(model->refreshSources());
    EXPECT_EQ(model->notice(), QStringLiteral("请在系统设置中允许 Kestio 录制屏幕，然后重试。"));
    EXPECT_EQ(model->catalog(), sampleCatalog());
    EXPECT_EQ(model->windowID(), 10U);
    EXPECT_FALSE(model->loading());
}

TEST_F(RecordingFixture, PermissionsAreRecheckedOnlyInSetupAndNeverAsked)
{
    model->recheckPermissions();
    EXPECT_TRUE(inputAsked.empty());
    model->newRecording();
    model->recheckPermissions();
    EXPECT_EQ(inputAsked, std::vector<bool>{false});
    EXPECT_EQ(accessibilityAsked, std::vector<bool>{false});
    EXPECT_TRUE(model->canObserveInput());
    EXPECT_TRUE(model->canReadControls());
}

TEST_F(RecordingFixture, PreviewNeedsASelection)
{
    model->newRecording();
    try {
        wait(model->previewScope());
        ADD_FAILURE() << "no selection, yet a preview";
    } catch (const RecordingWorkflowError &error) {
        EXPECT_EQ(error.kind(), RecordingWorkflowErrorCase::Unavailable);
    }
    chooseWindow();
    EXPECT_NO_THROW(wait(model->previewScope()));
}

TEST_F(RecordingFixture, AStartRecordsTheSelectionAndHidesTheStudio)
{
    chooseWindow();
    model->setTargetPID(101);
    model->setShowKeys(true);
    wait(model->start());

    EXPECT_EQ(model->stage(), Stage::Recording);
    EXPECT_TRUE(model->startDate());
    ASSERT_EQ(sources->asked.size(), 1U);
    EXPECT_EQ(sources->asked[0].selection, selectionOf(RecordingPrimary::window(10), 1, 101));
    EXPECT_TRUE(sources->asked[0].showKeys);
    EXPECT_EQ(scripted->calls, std::vector<std::string>{"hide"});
}

TEST_F(RecordingFixture, StartDoesNothingWithAnAgentSessionOrWithoutSelection)
{
    model->newRecording();
    wait(model->start());
    EXPECT_EQ(model->stage(), Stage::Setup);

    chooseWindow();
    recordAgentSession();
    const std::size_t asked = sources->asked.size();
    wait(model->start());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(sources->asked.size(), asked);
    EXPECT_EQ(scripted->hides, 0);
}

TEST_F(RecordingFixture, AFailingStartReturnsToSetupWithItsText)
{
    chooseWindow();
    sources->recorderGate.failWith(CaptureFailure(CaptureFailureCase::SourceUnavailable));
    wait(model->start());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(model->notice(),
              QStringLiteral("录制来源已关闭、移出显示器或无法验证。请重新选择。"));
    EXPECT_EQ(scripted->hides, 0);
    EXPECT_FALSE(model->startDate());
    EXPECT_EQ(approvals, 0);
}

TEST_F(RecordingFixture, ARecorderEndingWhileStartingStopsAtOnce)
{
    chooseWindow();
    auto recorder = std::make_shared<FakeSelectedRecording>(&log);
    recorder->startGate.hold();
    sources->nextRecorder = recorder;
    auto start = model->start();
    settle();
    ASSERT_EQ(model->stage(), Stage::Starting);
    recorder->endByItself();
    recorder->startGate.release();
    wait(std::move(start));
    settle();

    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_EQ(scripted->hides, 0);
    EXPECT_EQ(model->notice(), QStringLiteral("录制意外中断，已保留此前录到的画面。"));
}

TEST_F(RecordingFixture, AnInterruptedTakeOpensWithItsUntranslatedNotice)
{
    useLanguage(QStringLiteral("en"));
    recordWindow();
    scripted->calls.clear();
    sources->recorders().back()->endByItself();
    settle();

    EXPECT_EQ(model->stage(), Stage::Editing);
    ASSERT_TRUE(model->take());
    EXPECT_TRUE(model->take()->wasInterrupted);
    EXPECT_EQ(model->notice(), QStringLiteral("录制意外中断，已保留此前录到的画面。"));
    EXPECT_FALSE(model->startDate());
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"unhide", "reopen", "activate"}));
}

TEST_F(RecordingFixture, AStopOpensTheTakeAndShowsTheStudio)
{
    recordWindow();
    scripted->calls.clear();
    wait(model->stop());
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_FALSE(model->notice());
    ASSERT_TRUE(model->project());
    EXPECT_EQ(workspace->entries.at(model->project()->id).state,
              FakeRecordingWorkspace::State::Committed);
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"unhide", "reopen", "activate"}));
}

TEST_F(RecordingFixture, AFailingStopReturnsToSetupAndShowsTheStudio)
{
    recordWindow();
    scripted->calls.clear();
    workspace->commitGate.failWith(CaptureFailure(CaptureFailureCase::Encoding));
    wait(model->stop());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(model->notice(), QStringLiteral("无法写入录制文件。请检查可用磁盘空间。"));
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"unhide", "reopen", "activate"}));
}

TEST_F(RecordingFixture, ASecondStopWhileStoppingIsIgnored)
{
    recordWindow();
    workspace->commitGate.hold();
    auto first = model->stop();
    settle();
    ASSERT_EQ(model->stage(), Stage::Stopping);
    wait(model->stop());
    EXPECT_EQ(model->stage(), Stage::Stopping);
    workspace->commitGate.release();
    wait(std::move(first));
    EXPECT_EQ(model->stage(), Stage::Editing);
    EXPECT_EQ(sources->recorders().back()->stopCalls, 1);
}

TEST_F(RecordingFixture, StoppingWhileQuittingSavesAndOpensNothing)
{
    recordWindow();
    scripted->calls.clear();
    probe->setQuitting();
    wait(model->stop());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_FALSE(model->project());
    EXPECT_TRUE(scripted->calls.empty());
    ASSERT_EQ(workspace->entries.size(), 1U);
    EXPECT_EQ(workspace->entries.begin()->second.state, FakeRecordingWorkspace::State::Committed);
    EXPECT_EQ(approvals, 1);
}

TEST_F(RecordingFixture, TheMenuStopsAnAgentSessionWithoutTouchingTheStage)
{
    model->newRecording();
    const RecordingID id = recordAgentSession();
    wait(model->stopFromMenu());
    settle();
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_FALSE(model->project());
    EXPECT_FALSE(model->externalSession());
    EXPECT_EQ(workspace->entries.at(id).state, FakeRecordingWorkspace::State::Committed);
    EXPECT_TRUE(scripted->calls.empty());
}

TEST_F(RecordingFixture, AFailingMenuStopOfAnAgentSessionShowsItsText)
{
    recordAgentSession();
    workspace->commitGate.failWith(CaptureFailure(CaptureFailureCase::Encoding));
    wait(model->stopFromMenu());
    settle();
    EXPECT_EQ(model->stage(), Stage::Library);
    EXPECT_EQ(model->notice(), QStringLiteral("无法写入录制文件。请检查可用磁盘空间。"));
}

TEST_F(RecordingFixture, TheMenuStopsTheStudioRecording)
{
    recordWindow();
    wait(model->stopFromMenu());
    EXPECT_EQ(model->stage(), Stage::Editing);
}

} // namespace
} // namespace kestio::test
