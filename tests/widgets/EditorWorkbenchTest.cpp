#include "EditorScreenTesting.h"

#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/StudioTheme.h>

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

EditorKeyPress key(int qtKey,
                   std::optional<char32_t> character = std::nullopt,
                   Qt::KeyboardModifiers modifiers = {},
                   bool repeat = false)
{
    return EditorKeyPress{qtKey, modifiers, repeat, character};
}

const EditorKeyPress kSpace = key(Qt::Key_Space, U' ');
const EditorKeyPress kUndo = key(Qt::Key_Z, U'z', Qt::ControlModifier);
const EditorKeyPress kRedo = key(Qt::Key_Z, U'z', Qt::ControlModifier | Qt::ShiftModifier);
const EditorKeyPress kSelectAll = key(Qt::Key_A, U'a', Qt::ControlModifier);
const EditorKeyPress kDelete = key(Qt::Key_Delete);
const EditorKeyPress kEscape = key(Qt::Key_Escape, U'\x1b');

// The editing screen over the controller in the editor.
class EditorWorkbenchTest : public EditorScreenFixture
{
protected:
    // The workbench as a window whose editing area is `area` (below the 54 px toolbar and
    // its divider), with a text field in the timeline and the inspector slots unless the
    // empty panels are asked for.
    void show(QSize area = {1100, 720}, bool fields = true)
    {
        workbench = std::make_unique<EditorWorkbench>(*model, *shortcuts);
        workbench->setRevealFile(
            [this](const std::filesystem::path &file) { revealed.push_back(file); });
        if (fields) {
            timelineField = new QLineEdit;
            workbench->setTimeline(timelineField);
            inspectorField = new QLineEdit;
            workbench->setInspector(inspectorField);
        }
        const QSize window(area.width(), area.height() + 55);
        workbench->resize(window);
        ASSERT_TRUE(showAndWait(workbench.get(), window));
        workbench->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(workbench.get()));
        settle();
    }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        T *found = findByIdentifier<T>(workbench.get(), QString::fromLatin1(identifier));
        EXPECT_TRUE(found) << identifier;
        return found;
    }

    void focusTimeline()
    {
        timelineField->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(workbench->timelineFocused());
    }

    // A zoom over output [2, 4), selected, with its render done.
    Uuid readyZoom()
    {
        model->createZoom({2, 4});
        const std::optional<Uuid> id = model->selectedZoomID();
        EXPECT_TRUE(id);
        player = finishRender();
        return id.value_or(Uuid());
    }

    void exportPending()
    {
        model->exportMovie([this](Size) -> std::optional<MovieExportDestination> {
            return MovieExportDestination{dir / "out.mp4",
                                          ExportClarity::Original,
                                          GIFPreviewDuration::Five};
        });
        settle();
        ASSERT_TRUE(model->exporting());
    }

    std::shared_ptr<FakePreviewPlayer> player;
    QLineEdit *timelineField = nullptr;
    QLineEdit *inspectorField = nullptr;
    std::vector<std::filesystem::path> revealed;
};

TEST_F(EditorWorkbenchTest, TheInspectorWidthAndTimelineHeightFollowTheEditingArea)
{
    EXPECT_EQ(EditorWorkbench::inspectorWidth(939), 250);
    EXPECT_EQ(EditorWorkbench::inspectorWidth(940), 280);
    EXPECT_EQ(EditorWorkbench::timelineHeight(600), 201);
    EXPECT_EQ(EditorWorkbench::timelineHeight(720), 208.79999999999998);
    EXPECT_EQ(EditorWorkbench::timelineHeight(1000), 219);

    openReady(4);
    struct Case
    {
        QSize area;
        int inspector;
        int timeline;
    };
    for (const Case &c :
         {Case{{939, 600}, 250, 201}, Case{{940, 720}, 280, 209}, Case{{1200, 1000}, 280, 219}}) {
        SCOPED_TRACE(c.inspector);
        show(c.area);
        EXPECT_EQ(find("editor.toolbar")->height(), 54);
        EXPECT_EQ(find("editor.transportSlot")->height(), 38);
        EXPECT_EQ(find("editor.inspectorSlot")->width(), c.inspector);
        EXPECT_EQ(find("editor.timelineSlot")->height(), c.timeline);
    }
}

TEST_F(EditorWorkbenchTest, TheKeyDispatch)
{
    openTake(4);
    show();
    // Space while the preview renders goes on to the window; once ready it toggles.
    EXPECT_FALSE(workbench->handleKey(kSpace));
    player = finishRender();
    ASSERT_TRUE(player);
    EXPECT_TRUE(workbench->handleKey(kSpace));
    EXPECT_TRUE(model->isPlaying());
    // Its repeats are taken and do nothing; a held arrow steps once per repeat.
    EXPECT_TRUE(workbench->handleKey(key(Qt::Key_Space, U' ', {}, true)));
    EXPECT_TRUE(model->isPlaying());
    EXPECT_TRUE(workbench->handleKey(kSpace));
    EXPECT_FALSE(model->isPlaying());
    const std::size_t seeks = player->seeks.size();
    EXPECT_TRUE(workbench->handleKey(key(Qt::Key_Right, std::nullopt, Qt::KeypadModifier, true)));
    EXPECT_TRUE(workbench->handleKey(key(Qt::Key_Right, std::nullopt, {}, true)));
    EXPECT_EQ(player->seeks.size(), seeks + 2);
    EXPECT_NEAR(model->playhead(), 2.0 / 30, 1e-9);
    EXPECT_TRUE(workbench->handleKey(key(Qt::Key_Left)));
    EXPECT_NEAR(model->playhead(), 1.0 / 30, 1e-9);

    // Undo with an empty history reaches the menu.
    EXPECT_FALSE(workbench->handleKey(kUndo));
    EXPECT_FALSE(workbench->handleKey(kRedo));
    model->adjustZoom(2.5);
    player = finishRender();
    EXPECT_TRUE(workbench->handleKey(kUndo));
    EXPECT_EQ(model->timeline()->zoomScale(), 1.8);
    EXPECT_TRUE(workbench->handleKey(kRedo));
    EXPECT_EQ(model->timeline()->zoomScale(), 2.5);
    player = finishRender();

    // Select all and delete need the timeline's focus; delete also a selection.
    inspectorField->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(workbench->timelineFocused());
    EXPECT_FALSE(workbench->handleKey(kSelectAll));
    focusTimeline();
    EXPECT_FALSE(workbench->handleKey(kDelete));
    EXPECT_TRUE(workbench->handleKey(kSelectAll));
    EXPECT_EQ(model->editorSelection(), EditorSelection(FootageSelection{TimeRange{0, 4}}));
    inspectorField->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(workbench->handleKey(kDelete));
    focusTimeline();
    model->createZoom({1, 2});
    ASSERT_TRUE(model->selectedZoomID());
    player = finishRender();
    EXPECT_TRUE(workbench->handleKey(key(Qt::Key_Backspace)));
    EXPECT_TRUE(model->timeline()->zoomSegments().empty());

    // Escape is no shortcut, and keys that are none pass.
    EXPECT_FALSE(workbench->handleKey(kEscape));
    EXPECT_FALSE(workbench->handleKey(key(Qt::Key_Q, U'q')));
}

// Through the window's key filter: a key the editor takes never reaches the window's own
// shortcut, and one it leaves (undo with an empty history) does.
TEST_F(EditorWorkbenchTest, KeysOfTheWindowReachTheDispatchBeforeItsShortcuts)
{
    openReady(4);
    show({1100, 720}, false);
    QAction menuUndo(QStringLiteral("Undo"));
    menuUndo.setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    workbench->addAction(&menuUndo);
    int menuUndos = 0;
    QObject::connect(&menuUndo, &QAction::triggered, [&] { ++menuUndos; });

    QTest::keyClick(workbench.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(menuUndos, 1);
    model->adjustZoom(2.5);
    player = finishRender();
    QTest::keyClick(workbench.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(menuUndos, 1);
    EXPECT_EQ(model->timeline()->zoomScale(), 1.8);
    player = finishRender();

    QTest::keyClick(workbench.get(), Qt::Key_Space);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(EditorWorkbenchTest, AChangedShortcutActsAndTheDefaultNoLonger)
{
    openReady(4);
    show();
    ASSERT_TRUE(shortcuts->assign(EditorShortcut{QStringLiteral("k"), 0}, EditorAction::PlayPause));
    EXPECT_FALSE(workbench->handleKey(kSpace));
    EXPECT_TRUE(workbench->handleKey(key(Qt::Key_K, U'k')));
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(EditorWorkbenchTest, TargetingSeeksIntoTheZoomAndEndsOnEscape)
{
    openReady(6);
    show();
    const Uuid zoom = readyZoom();
    ASSERT_TRUE(player);
    struct Case
    {
        double playhead;
        double seek;
    };
    for (const Case &c : {Case{3.1, 3.1}, Case{4.0, 3.0}}) {
        SCOPED_TRACE(c.playhead);
        model->seek(c.playhead);
        player->completeSeeks();
        settle();
        workbench->startTargeting(zoom);
        ASSERT_EQ(workbench->targetZoomID(), zoom);
        EXPECT_NEAR(model->playhead(), c.seek, 1e-9);
        EXPECT_FALSE(model->isPlaying());
        EXPECT_TRUE(find("editor.targetingBar")->isVisible());
        EXPECT_FALSE(find("editor.export")->isEnabled());
        EXPECT_FALSE(find("editor.transportSlot")->isEnabled());
        EXPECT_FALSE(find("editor.timelineSlot")->isEnabled());
        // Every key but a plain Escape goes on, Shift+Escape too.
        EXPECT_FALSE(workbench->handleKey(kSpace));
        EXPECT_FALSE(workbench->handleKey(key(Qt::Key_Escape, U'\x1b', Qt::ShiftModifier)));
        EXPECT_EQ(workbench->targetZoomID(), zoom);
        EXPECT_TRUE(workbench->handleKey(key(Qt::Key_Escape, U'\x1b', Qt::KeypadModifier)));
        EXPECT_FALSE(workbench->targetZoomID());
        EXPECT_FALSE(find("editor.targetingBar")->isVisible());
        player->completeSeeks();
        settle();
    }

    // The bar's own cancel, and any assignment of the selection, end it too.
    workbench->startTargeting(zoom);
    QTest::mouseClick(find<QPushButton>("editor.cancelTargeting"), Qt::LeftButton);
    EXPECT_FALSE(workbench->targetZoomID());
    player->completeSeeks();
    settle();
    workbench->startTargeting(zoom);
    model->selectZoom(zoom);
    EXPECT_FALSE(workbench->targetZoomID());

    // A zoom that is not the selected one does nothing.
    model->selectZoom(std::nullopt);
    player->completeSeeks();
    settle();
    const double before = model->playhead();
    workbench->startTargeting(zoom);
    EXPECT_FALSE(workbench->targetZoomID());
    EXPECT_EQ(model->playhead(), before);
}

TEST_F(EditorWorkbenchTest, TheSelectionSwitchesTheInspectorsHalf)
{
    openReady(6);
    show();
    EXPECT_EQ(workbench->scope(), InspectorScope::Global);
    EXPECT_TRUE(workbench->inspectorVisible());
    const Uuid zoom = readyZoom();
    EXPECT_EQ(workbench->scope(), InspectorScope::Segment);

    auto *toggle = find<QPushButton>("editor.inspector.toggle");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(workbench->inspectorVisible());
    EXPECT_FALSE(find("editor.inspectorSlot")->isVisible());
    settle();
    EXPECT_EQ(find("editor.timelineSlot")->width(), workbench->width());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("展开检查器"));
    // A footage range: the global half, the inspector left hidden.
    model->selectFootage(TimeRange{0, 1});
    EXPECT_EQ(workbench->scope(), InspectorScope::Global);
    EXPECT_FALSE(workbench->inspectorVisible());
    // A segment shows it again.
    model->selectZoom(zoom);
    EXPECT_EQ(workbench->scope(), InspectorScope::Segment);
    EXPECT_TRUE(workbench->inspectorVisible());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("收起检查器"));
    // The same segment assigned again after 全局 was chosen switches back.
    workbench->setScope(InspectorScope::Global);
    model->selectZoom(zoom);
    EXPECT_EQ(workbench->scope(), InspectorScope::Segment);
    // A segment that no longer exists is the global half.
    model->selectZoom(Uuid::random());
    EXPECT_EQ(workbench->scope(), InspectorScope::Global);
}

TEST_F(EditorWorkbenchTest, WhileExportingTheToolbarOffersTheCancelAndNoShortcutActs)
{
    openReady(4);
    show();
    auto *exportButton = find<QPushButton>("editor.export");
    auto *cancel = find<QPushButton>("editor.cancelExport");
    EXPECT_TRUE(exportButton->isVisible());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(find("editor.activity")->isVisible());
    exportPending();
    EXPECT_FALSE(exportButton->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(find("studio.backToLibrary")->isEnabled());
    EXPECT_FALSE(find("editor.newRecording")->isEnabled());
    EXPECT_TRUE(find("editor.activity")->isVisible());
    EXPECT_STREQ(workbench->activityLabel(), "正在导出");
    for (const EditorKeyPress &press : {kSpace, kUndo, kSelectAll, key(Qt::Key_Right)}) {
        EXPECT_FALSE(workbench->handleKey(press));
    }
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_FALSE(exported.stops.empty());
    EXPECT_TRUE(exported.stops.back().stop_requested());
    exported.done.fail(CancellationError());
    settle();
    EXPECT_FALSE(model->exporting());
    EXPECT_TRUE(exportButton->isVisible());
    EXPECT_FALSE(find<QPushButton>("editor.revealOutput")->isVisible());
}

TEST_F(EditorWorkbenchTest, TheFinishedMovieCanBeRevealed)
{
    openReady(4);
    show();
    auto *reveal = find<QPushButton>("editor.revealOutput");
    EXPECT_FALSE(reveal->isVisible());
    exportPending();
    exported.done.succeed();
    settle();
    ASSERT_TRUE(reveal->isVisible());
    EXPECT_EQ(reveal->text(), QStringLiteral("在文件管理器中显示成片"));
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{dir / "out.mp4"});
}

// The toolbar's buttons take no focus, so a typed, unfinished entry is never committed by
// a focus change; the controller asks for it while its timeline is still open.
TEST_F(EditorWorkbenchTest, ATypedEntrySurvivesEachToolbarPath)
{
    for (const char *button : {"studio.backToLibrary", "editor.newRecording", "editor.export"}) {
        SCOPED_TRACE(button);
        openReady(4);
        show();
        bool timelineOpenWhenDue = false;
        int due = 0;
        QObject::connect(model.get(), &StudioModel::editorDraftsDue, inspectorField, [&] {
            ++due;
            timelineOpenWhenDue = model->timeline().has_value() && inspectorField->hasFocus();
        });
        workbench->setChooseExport(
            [](Size) -> std::optional<MovieExportDestination> { return std::nullopt; });
        inspectorField->setFocus();
        QTest::keyClicks(inspectorField, QStringLiteral("Hello"));
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        EXPECT_EQ(due, 1);
        EXPECT_TRUE(timelineOpenWhenDue);
        EXPECT_EQ(inspectorField->text(), QStringLiteral("Hello"));
        settle();
        workbench.reset();
        if (model->stage() != StudioModel::Stage::Library) {
            model->showLibrary();
        }
        settle();
    }
}

TEST_F(EditorWorkbenchTest, Screenshots)
{
    openReady(6);
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        show({1100, 640}, false);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const qreal scale : {1.0, 2.0}) {
            const QString suffix =
                theme + QStringLiteral("-") + QString::number(int(scale)) + QStringLiteral("x");
            saveArtifact(renderedAt(workbench.get(), scale),
                         QStringLiteral("editor-workbench-inspector-") + suffix);
        }
        workbench->setInspectorVisible(false);
        settle();
        saveArtifact(renderedAt(workbench.get(), 1),
                     QStringLiteral("editor-workbench-no-inspector-") + theme);
        workbench->setInspectorVisible(true);
        settle();
        if (!dark) {
            readyZoom();
        }
        workbench->startTargeting(*model->selectedZoomID());
        settle();
        saveArtifact(renderedAt(workbench.get(), 2),
                     QStringLiteral("editor-workbench-targeting-") + theme + QStringLiteral("-2x"));
        workbench->endTargeting();
        player->completeSeeks();
        settle();
        exportPending();
        saveArtifact(renderedAt(find("editor.toolbar"), 2),
                     QStringLiteral("editor-workbench-exporting-") + theme + QStringLiteral("-2x"));
        exported.done.succeed();
        settle();
        exported.done = {};
        saveArtifact(renderedAt(find("editor.toolbar"), 1),
                     QStringLiteral("editor-workbench-exported-") + theme);
    }
    StudioTheme::light().apply();
}

} // namespace
} // namespace kestio::test
