#include "SetupTesting.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioViews/RecordingSetupView.h>
#include <KestioViews/SetupPreview.h>
#include <KestioViews/SourceControls.h>
#include <KestioViews/StudioViewServices.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;

TEST(ElapsedTimeText, MinutesThenHours)
{
    struct Case
    {
        long long seconds;
        const char *text;
    };
    const Case cases[] = {{0, "0:00"},
                          {-5, "0:00"},
                          {9, "0:09"},
                          {61, "1:01"},
                          {3599, "59:59"},
                          {3600, "1:00:00"},
                          {36000 + 62, "10:01:02"}};
    for (const Case &c : cases) {
        EXPECT_EQ(elapsedTimeText(std::chrono::seconds(c.seconds)), QString::fromUtf8(c.text));
    }
}

class RecordingTimerTest : public SetupWidgetTest
{};

TEST_F(RecordingTimerTest, CountsUpEverySecondFromTheStart)
{
    RecordingTimer timer;
    EXPECT_EQ(timer.text(), QString());
    timer.setStart(std::chrono::system_clock::now() - std::chrono::milliseconds(61500));
    EXPECT_EQ(timer.text(), QStringLiteral("1:01"));
    timer.show();
    QTest::qWait(700);
    EXPECT_EQ(timer.text(), QStringLiteral("1:02"));
    timer.setStart(std::nullopt);
    EXPECT_EQ(timer.text(), QString());
}

class RecordingSetupViewTest : public SetupFixture
{
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        services.canCaptureScreen = [this] {
            ++captureChecks;
            return canCapture;
        };
    }
    void TearDown() override
    {
        delete screen;
        delete bar;
        SetupFixture::TearDown();
    }

    void showScreen(int width = 1000)
    {
        model->newRecording();
        screen = new RecordingSetupView(*model, services, preview, [this] { ++musicShown; });
        bar = new RecordingActionBar(*model);
        screen->resize(width, 600);
        screen->show();
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
        settle();
    }

    // The window's own rule: any change of the source or stage makes the preview stale.
    void renewOnChanges()
    {
        for (auto changed : {&StudioModel::sourceModeChanged,
                             &StudioModel::windowIDChanged,
                             &StudioModel::stageChanged}) {
            QObject::connect(model.get(), changed, &preview, [this] { preview.renew(); });
        }
    }

    StudioViewServices services;
    SetupPreview preview;
    bool canCapture = true;
    int captureChecks = 0;
    int musicShown = 0;
    RecordingSetupView *screen = nullptr;
    RecordingActionBar *bar = nullptr;
};

TEST_F(RecordingSetupViewTest, ShowingTheScreenReadsThePermissionsAndLoadsWhenCaptureWorks)
{
    inputGranted = false;
    showScreen();
    // The screen's own reads, then the load's: never a prompt.
    EXPECT_EQ(inputAsked, (std::vector<bool>{false, false}));
    EXPECT_EQ(accessibilityAsked, (std::vector<bool>{false, false}));
    EXPECT_EQ(captureChecks, 1);
    EXPECT_EQ(sources->catalogGate.calls(), 1);
    EXPECT_TRUE(model->catalog());
    EXPECT_FALSE(model->canObserveInput());
}

TEST_F(RecordingSetupViewTest, WithoutScreenCaptureNothingIsLoaded)
{
    canCapture = false;
    showScreen();
    EXPECT_EQ(inputAsked, std::vector<bool>{false});
    EXPECT_EQ(captureChecks, 1);
    EXPECT_EQ(sources->catalogGate.calls(), 0);
    EXPECT_FALSE(model->catalog());
    EXPECT_EQ(screen->sourceControls()->refreshButton()->text(), QStringLiteral("读取录制来源"));
}

TEST_F(RecordingSetupViewTest, TheSourcePanelIsNarrowBelow940)
{
    showScreen(900);
    EXPECT_EQ(screen->sourceControls()->width(), 250);
    screen->resize(940, 600);
    settle();
    EXPECT_EQ(screen->sourceControls()->width(), 280);
}

TEST_F(RecordingSetupViewTest, EachStageShowsItsButtonsAndWell)
{
    showScreen();
    struct Row
    {
        const char *name;
        bool back, previewButton;
        const char *well;
        const char *action;
        bool actionEnabled;
    };
    const auto check = [this](const Row &row) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(screen->backButton()->isVisible(), row.back);
        EXPECT_EQ(screen->previewButton()->isVisible(), row.previewButton);
        ASSERT_NE(screen->well()->placeholderKey(), nullptr);
        EXPECT_STREQ(screen->well()->placeholderKey(), row.well);
        EXPECT_EQ(bar->actionButton()->text(), QString::fromUtf8(row.action));
        EXPECT_EQ(bar->actionButton()->isEnabled(), row.actionEnabled);
    };
    check({"setup, nothing chosen", true, false, "选择来源即可预览录制范围", "开始录制", false});
    EXPECT_EQ(bar->sourceName()->text(), QStringLiteral("选择录制窗口"));
    model->setWindowID(11);
    check({"setup, ready", true, true, "选择来源即可预览录制范围", "开始录制", true});
    EXPECT_EQ(bar->sourceName()->text(), QStringLiteral("bash"));

    sources->catalogGate.hold();
    auto load = model->refreshSources();
    settle();
    check({"setup, loading", true, true, "选择来源即可预览录制范围", "开始录制", false});
    sources->catalogGate.release();
    wait(std::move(load));

    sources->recorderGate.hold();
    auto start = model->start();
    settle();
    check({"starting", false, false, "正在开始录制", "开始录制", false});
    sources->recorderGate.release();
    wait(std::move(start));
    settle();
    check(
        {"recording", false, false, "演示完成后，从菜单栏的 Kestio 结束录制", "结束并预览", true});

    auto recorder = sources->recorders().back();
    recorder->stopGate.hold();
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    settle();
    check({"stopping", false, false, "正在整理素材", "开始录制", false});
    recorder->stopGate.release();
    settle();
    EXPECT_EQ(model->stage(), Stage::Editing);
}

TEST_F(RecordingSetupViewTest, TheTimerRunsWhileTheRecordingHasAStartDate)
{
    showScreen();
    model->setWindowID(10);
    EXPECT_FALSE(screen->timer()->isVisible());
    EXPECT_FALSE(screen->timerDot()->isVisible());
    wait(model->start());
    settle();
    ASSERT_TRUE(model->startDate());
    EXPECT_TRUE(screen->timer()->isVisible());
    EXPECT_TRUE(screen->timerDot()->isVisible());
    EXPECT_EQ(screen->timer()->text(), QStringLiteral("0:00"));
    wait(model->stop());
    settle();
    EXPECT_FALSE(model->startDate());
    EXPECT_FALSE(screen->timer()->isVisible());
}

TEST_F(RecordingSetupViewTest, OnlyTheLatestPreviewRequestIsShown)
{
    renewOnChanges();
    showScreen();
    model->setWindowID(10);
    stills.hold = true;
    stills.answers.push_back({QImage(40, 30, QImage::Format_RGB32), nullptr});
    stills.answers.push_back({QImage(80, 20, QImage::Format_RGB32), nullptr});
    QTest::mouseClick(screen->previewButton(), Qt::LeftButton);
    QTest::mouseClick(screen->previewButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(stills.gates.size(), 2u);
    stills.gates[1]->release();
    settle();
    ASSERT_TRUE(preview.thumbnail());
    EXPECT_EQ(preview.thumbnail()->size(), QSize(80, 20));
    EXPECT_TRUE(screen->well()->showsImage());
    stills.gates[0]->release();
    settle();
    EXPECT_EQ(preview.thumbnail()->size(), QSize(80, 20));
}

TEST_F(RecordingSetupViewTest, AStalePreviewLeavesThePlaceholderAndNoNotice)
{
    renewOnChanges();
    showScreen();
    model->setWindowID(10);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        model->setSourceMode(StudioSourceMode::Window);
        stills.hold = true;
        stills.answers.push_back(
            {QImage(40, 30, QImage::Format_RGB32),
             fails ? std::make_exception_ptr(CaptureFailure(CaptureFailureCase::Empty)) : nullptr});
        screen->requestPreview();
        settle();
        model->setSourceMode(StudioSourceMode::Display);
        stills.gates.back()->release();
        settle();
        EXPECT_FALSE(preview.thumbnail());
        EXPECT_FALSE(model->notice());
        EXPECT_STREQ(screen->well()->placeholderKey(), "选择来源即可预览录制范围");
    }
}

TEST_F(RecordingSetupViewTest, AFailedCurrentPreviewBecomesTheNotice)
{
    showScreen();
    model->setWindowID(10);
    stills.answers.push_back(
        {QImage(), std::make_exception_ptr(CaptureFailure(CaptureFailureCase::Empty))});
    screen->requestPreview();
    settle();
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(*model->notice(),
              QString::fromUtf8(CaptureFailure(CaptureFailureCase::Empty).description()));
}

TEST_F(RecordingSetupViewTest, TheMusicLibraryButtonAsksTheWindow)
{
    showScreen();
    QTest::mouseClick(screen->musicLibraryButton(), Qt::LeftButton);
    EXPECT_EQ(musicShown, 1);
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(model->stage(), Stage::Library);
}

} // namespace
} // namespace kestio::test
