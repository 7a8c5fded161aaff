#include "SetupTesting.h"

#include <KestioViews/SourceControls.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace kestio::test {
namespace {

TEST(SourceControlsOptions, AWindowTitledLikeItsApplicationIsOfferedUnderThatNameAlone)
{
    const std::vector<CaptureWindow> windows = {{10, 100, "Code", "Code", 1},
                                                {11, 101, "bash", "终端", 1},
                                                {12, 102, "<b>x</b>", "code", 1}};
    const std::vector<SourceOption> expected = {
        {10, QStringLiteral("Code"), 100},
        {11, QStringLiteral("终端 · bash"), 101},
        {12, QStringLiteral("code · <b>x</b>"), 102},
    };
    EXPECT_EQ(SourceControls::windowOptions(windows), expected);
    const std::vector<SourceOption> applications = {{100, QStringLiteral("Code"), 100},
                                                    {101, QStringLiteral("终端"), 101}};
    EXPECT_EQ(SourceControls::applicationOptions({{100, "Code", "code"}, {101, "终端", "xterm"}}),
              applications);
}

class SourceControlsTest : public SetupFixture
{
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        panel = std::make_unique<SourceControls>(model.get(), ApplicationIconProvider{});
        panel->resize(280, 700);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        panel.reset();
        SetupFixture::TearDown();
    }

    std::unique_ptr<SourceControls> panel;
};

TEST_F(SourceControlsTest, WithoutACatalogOnlyTheReadButtonIsOffered)
{
    model->newRecording();
    settle();
    EXPECT_FALSE(panel->displayPicker()->isVisible());
    EXPECT_FALSE(panel->windowPicker()->isVisible());
    EXPECT_EQ(panel->refreshButton()->text(), QStringLiteral("读取录制来源"));
    wait(model->refreshSources());
    settle();
    EXPECT_TRUE(panel->displayPicker()->isVisible());
    EXPECT_EQ(panel->refreshButton()->text(), QStringLiteral("刷新录制来源"));
    ASSERT_EQ(panel->displayPicker()->count(), 2);
    EXPECT_EQ(panel->displayPicker()->itemText(0), QStringLiteral("Main"));
    EXPECT_EQ(panel->displayPicker()->itemText(1), QStringLiteral("显示器 2"));
}

TEST_F(SourceControlsTest, TheModeDecidesWhichPickersShow)
{
    loadCatalog();
    struct Case
    {
        StudioSourceMode mode;
        bool window, application, target, displayText;
    };
    const Case cases[] = {
        {StudioSourceMode::Window, true, false, true, false},
        {StudioSourceMode::Application, false, true, true, false},
        {StudioSourceMode::Display, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.mode));
        model->setSourceMode(c.mode);
        EXPECT_EQ(panel->windowPicker()->isVisible(), c.window);
        EXPECT_EQ(panel->applicationPicker()->isVisible(), c.application);
        EXPECT_EQ(panel->targetPicker()->isVisible(), c.target);
        EXPECT_EQ(panel->displayModeText()->isVisible(), c.displayText);
    }
    // The application picker lists every application, whatever display is chosen.
    model->setDisplayID(2);
    EXPECT_EQ(panel->applicationPicker()->options().options().size(), 3u);
    EXPECT_EQ(panel->windowPicker()->options().options().size(), 1u);
}

TEST_F(SourceControlsTest, TheChangeRulesActOnChangesAndCascade)
{
    loadCatalog();
    struct Case
    {
        const char *name;
        std::function<void(StudioModel &)> before;
        std::function<void(StudioModel &)> change;
        std::optional<std::uint32_t> window;
        std::optional<std::int32_t> target;
        StudioSourceMode mode;
    };
    const auto base = [](StudioModel &m) {
        m.setSourceMode(StudioSourceMode::Window);
        m.setDisplayID(1);
        m.setWindowID(10);
        m.setTargetPID(102);
    };
    const Case cases[] = {
        {"a mode change drops the additional application, keeps the window",
         base,
         [](StudioModel &m) { m.setSourceMode(StudioSourceMode::Application); },
         10,
         std::nullopt,
         StudioSourceMode::Application},
        {"the same mode again is no change",
         base,
         [](StudioModel &m) { m.setSourceMode(StudioSourceMode::Window); },
         10,
         102,
         StudioSourceMode::Window},
        {"another display keeps only a window on it",
         base,
         [](StudioModel &m) { m.setDisplayID(2); },
         std::nullopt,
         102,
         StudioSourceMode::Window},
        {"the same display again is no change",
         base,
         [](StudioModel &m) { m.setDisplayID(1); },
         10,
         102,
         StudioSourceMode::Window},
        {"a window of the additional application makes it the primary one",
         [](StudioModel &m) {
             m.setSourceMode(StudioSourceMode::Window);
             m.setDisplayID(1);
             m.setWindowID(10);
             m.setTargetPID(101);
         },
         [](StudioModel &m) { m.setWindowID(11); },
         11,
         std::nullopt,
         StudioSourceMode::Window},
        {"a display change cascades: the window goes, so its owner may be added",
         [](StudioModel &m) {
             m.setSourceMode(StudioSourceMode::Window);
             m.setDisplayID(1);
             m.setWindowID(11);
             m.setTargetPID(100);
         },
         [](StudioModel &m) { m.setDisplayID(2); },
         std::nullopt,
         100,
         StudioSourceMode::Window},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before(*model);
        c.change(*model);
        EXPECT_EQ(model->windowID(), c.window);
        EXPECT_EQ(model->targetPID(), c.target);
        EXPECT_EQ(model->sourceMode(), c.mode);
    }
}

TEST_F(SourceControlsTest, TheRulesAreNotAppliedWhenThePanelIsFirstShown)
{
    loadCatalog();
    model->setDisplayID(1);
    model->setWindowID(11);
    model->setTargetPID(101);
    // Inconsistent on purpose: the owner of window 11 is also the additional application.
    panel->hide();
    panel->show();
    settle();
    EXPECT_EQ(model->targetPID(), std::optional<std::int32_t>(101));
}

TEST_F(SourceControlsTest, PickingWritesTheControllerAndTheControllerMovesThePickers)
{
    loadCatalog();
    panel->windowPicker()->open();
    ASSERT_TRUE(panel->windowPicker()->isOpen());
    QTest::keyClicks(panel->windowPicker()->menu()->searchField(), QStringLiteral("bash"));
    QTest::keyClick(panel->windowPicker()->menu()->searchField(), Qt::Key_Return);
    EXPECT_EQ(model->windowID(), std::optional<std::uint32_t>(11));
    EXPECT_EQ(panel->windowPicker()->button()->title(), QStringLiteral("终端 · bash"));
    // Offered additional applications leave out the window's owner.
    EXPECT_EQ(panel->targetPicker()->options().options().size(), 2u);

    model->setWindowID(10);
    EXPECT_EQ(panel->windowPicker()->button()->title(), QStringLiteral("Code"));
    panel->modePicker()->setCurrentIndex(2);
    Q_EMIT panel->modePicker()->activated(2);
    EXPECT_EQ(model->sourceMode(), StudioSourceMode::Display);
}

TEST_F(SourceControlsTest, EverythingIsDisabledWhileLoadingAndOutsideSetup)
{
    model->newRecording();
    settle();
    EXPECT_TRUE(panel->isEnabled());
    sources->catalogGate.hold();
    auto load = model->refreshSources();
    settle();
    EXPECT_TRUE(model->loading());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(panel->refreshButton()->isEnabled());
    EXPECT_FALSE(panel->modePicker()->isEnabled());
    sources->catalogGate.release();
    wait(std::move(load));
    settle();
    EXPECT_TRUE(panel->isEnabled());

    // A press while loading reaches nothing; a press in setup loads again.
    const int loads = sources->catalogGate.calls();
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(sources->catalogGate.calls(), loads + 1);

    model->setDisplayID(1);
    model->setWindowID(10);
    sources->recorderGate.hold();
    auto start = model->start();
    settle();
    EXPECT_EQ(model->stage(), StudioModel::Stage::Starting);
    EXPECT_FALSE(panel->isEnabled());
    sources->recorderGate.release();
    wait(std::move(start));
    settle();
    EXPECT_EQ(model->stage(), StudioModel::Stage::Recording);
    EXPECT_FALSE(panel->isEnabled());
}

TEST_F(SourceControlsTest, AnOpenMenuClosesWhenALoadStarts)
{
    loadCatalog();
    panel->windowPicker()->open();
    ASSERT_TRUE(panel->windowPicker()->isOpen());
    sources->catalogGate.hold();
    auto load = model->refreshSources();
    settle();
    EXPECT_FALSE(panel->windowPicker()->isOpen());
    sources->catalogGate.release();
    wait(std::move(load));
    // The choice is kept by identifier across the refresh.
    EXPECT_EQ(panel->windowPicker()->selection(), model->windowID());
}

TEST_F(SourceControlsTest, ThePermissionRowsFollowTheProbesAndTheHintNeedsKeyCaptions)
{
    struct Case
    {
        bool input, accessibility;
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    loadCatalog();
    for (const Case &c : cases) {
        for (const bool keys : {false, true}) {
            SCOPED_TRACE(std::to_string(c.input) + std::to_string(c.accessibility)
                         + std::to_string(keys));
            model->setCanObserveInput(c.input);
            model->setCanReadControls(c.accessibility);
            model->setShowKeys(keys);
            const bool missing = !(c.input && c.accessibility);
            EXPECT_EQ(panel->permissionGroup()->isVisible(), missing);
            EXPECT_EQ(panel->permissionHint()->isVisible(), missing && keys);
            EXPECT_EQ(panel->keyCaptionToggle()->isChecked(), keys);
            if (missing) {
                // Collapsed until opened.
                EXPECT_FALSE(panel->permissionGroup()->content()->isVisible());
                panel->permissionGroup()->setExpanded(true);
                EXPECT_EQ(panel->inputGrantButton()->isVisible(), !c.input);
                EXPECT_EQ(panel->accessibilityGrantButton()->isVisible(), !c.accessibility);
                panel->permissionGroup()->setExpanded(false);
            }
        }
    }
}

TEST_F(SourceControlsTest, GrantingAsksThroughTheProbesAndStoresTheAnswer)
{
    inputGranted = false;
    accessibilityGranted = false;
    accessibilityAfterAsking = false;
    loadCatalog();
    EXPECT_FALSE(model->canObserveInput());
    panel->permissionGroup()->header()->click();
    ASSERT_TRUE(panel->accessibilityGrantButton()->isVisible());
    inputAsked.clear();
    QTest::mouseClick(panel->inputGrantButton(), Qt::LeftButton);
    EXPECT_EQ(inputAsked, std::vector<bool>{true});
    EXPECT_TRUE(model->canObserveInput());
    EXPECT_FALSE(panel->inputGrantButton()->isVisible());
    // A refusal leaves the row, so the user can try again.
    QTest::mouseClick(panel->accessibilityGrantButton(), Qt::LeftButton);
    EXPECT_FALSE(model->canReadControls());
    EXPECT_TRUE(panel->accessibilityGrantButton()->isVisible());
    accessibilityAfterAsking = true;
    QTest::mouseClick(panel->accessibilityGrantButton(), Qt::LeftButton);
    EXPECT_TRUE(model->canReadControls());
    EXPECT_FALSE(panel->permissionGroup()->isVisible());
}

TEST_F(SourceControlsTest, TheToggleWritesShowKeys)
{
    loadCatalog();
    panel->keyCaptionToggle()->click();
    EXPECT_TRUE(model->showKeys());
    model->setShowKeys(false);
    EXPECT_FALSE(panel->keyCaptionToggle()->isChecked());
}

} // namespace
} // namespace kestio::test
