#include "EditorScreenTesting.h"

#include <KestioPresentation/WorkbenchTime.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorInspector.h>
#include <KestioViews/EditorSegmentInspector.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioSegmentedControl.h>
#include <KestioViews/StudioTheme.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

using Section = EditorInspector::Section;

QString accessibleValue(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Value) : QString();
}

// The editing screen with the inspector in its slot, bound to it as the studio binds it,
// over the controller in the editor.
class EditorInspectorTest : public EditorScreenFixture
{
protected:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void show()
    {
        workbench = std::make_unique<EditorWorkbench>(*model, *shortcuts);
        inspector = new EditorInspector(*model, services);
        inspector->bindTo(*workbench);
        workbench->setInspector(inspector);
        const QSize window(1100, 775);
        workbench->resize(window);
        ASSERT_TRUE(showAndWait(workbench.get(), window));
        workbench->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(workbench.get()));
        settle();
    }

    // A take with its speed sections cut at `cuts` (source seconds), ready; `deleted` takes
    // out all of its footage.
    void openCut(const DemoTake &take, const std::vector<double> &cuts, bool deleted = false)
    {
        summary = library->add(take);
        if (deleted) {
            library->entries[summary.id].edits.deletions = {TimeRange{0, take.duration}};
        }
        std::vector<SpeedSection> sections{{0, PlaybackSpeed::Normal}};
        for (const double cut : cuts) {
            sections.push_back({cut, PlaybackSpeed::Double});
        }
        library->entries[summary.id].edits.speedSections = sections;
        openInEditor(summary);
        // Nothing is rendered of a timeline without footage.
        if (!deleted) {
            player = finishRender();
        }
    }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        T *found = findByIdentifier<T>(inspector, QString::fromLatin1(identifier));
        EXPECT_TRUE(found) << identifier;
        return found;
    }

    QAbstractButton *header(Section section)
    {
        return find<QAbstractButton>(
            (std::string("editor.inspector.section.") + EditorInspector::rawValue(section))
                .c_str());
    }

    // The number row around the default depth's field.
    InspectorNumber *depthRow()
    {
        for (QWidget *widget = find("editor.global.depth.input"); widget;
             widget = widget->parentWidget()) {
            if (auto *row = qobject_cast<InspectorNumber *>(widget)) {
                return row;
            }
        }
        ADD_FAILURE() << "no depth row";
        return nullptr;
    }

    QCheckBox *focusActionsBox()
    {
        for (QCheckBox *box : inspector->findChildren<QCheckBox *>()) {
            if (box->text() == QStringLiteral("自动聚焦操作")) {
                return box;
            }
        }
        ADD_FAILURE() << "no 自动聚焦操作";
        return nullptr;
    }

    void openEverySection()
    {
        for (const Section section : EditorInspector::kSections) {
            if (!inspector->isExpanded(section)) {
                inspector->toggleSection(section);
            }
        }
        settle();
    }

    // Types `text` into the depth field without finishing it.
    QLineEdit *typeDepth(const QString &text)
    {
        auto *field = find<QLineEdit>("editor.global.depth.input");
        if (!field) {
            return nullptr;
        }
        field->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, text);
        EXPECT_EQ(field->text(), text);
        return field;
    }

    StudioViewServices services;
    EditorInspector *inspector = nullptr;
    std::shared_ptr<FakePreviewPlayer> player;
};

TEST_F(EditorInspectorTest, WithoutATimelineOnlyTheHeaderShows)
{
    show();
    EXPECT_TRUE(find("editor.inspector.header")->isVisible());
    EXPECT_EQ(find<QLabel>("editor.inspector.title")->text(), QStringLiteral("检查器"));
    EXPECT_TRUE(inspector->scopeControl()->isVisible());
    EXPECT_TRUE(inspector->scrollView()->isVisible());
    EXPECT_FALSE(inspector->globalHalf()->isVisible());
    EXPECT_FALSE(inspector->segmentHalf()->isVisible());

    player = openReady(TakeBuilder::rich());
    EXPECT_TRUE(inspector->globalHalf()->isVisible());
    EXPECT_TRUE(header(Section::Info)->isVisible());

    // Back in the library the take goes, and with it everything below the header.
    model->showLibrary();
    settle();
    EXPECT_FALSE(inspector->globalHalf()->isVisible());
    EXPECT_FALSE(header(Section::Info)->isVisibleTo(inspector));
}

TEST_F(EditorInspectorTest, TheScopeFollowsTheSelectionAndRefusesAnItemThatIsNotThere)
{
    player = openReady(TakeBuilder::rich());
    show();
    StudioSegmentedControl *scope = inspector->scopeControl();

    // Nothing selected: 片段 is unavailable and writing it changes nothing.
    EXPECT_FALSE(scope->isOptionEnabled(0));
    EXPECT_EQ(scope->current(), 1);
    inspector->chooseScope(InspectorScope::Segment);
    EXPECT_EQ(workbench->scope(), InspectorScope::Global);
    QTest::mouseClick(scope->button(0), Qt::LeftButton);
    EXPECT_EQ(workbench->scope(), InspectorScope::Global);
    EXPECT_EQ(scope->current(), 1);
    EXPECT_FALSE(inspector->showsSegmentHalf());

    // A zoom selected: the workbench turns to its half, and the control switches both ways.
    model->createZoom({2, 4});
    player = finishRender();
    ASSERT_TRUE(model->selectedZoomID());
    EXPECT_TRUE(scope->isOptionEnabled(0));
    EXPECT_EQ(workbench->scope(), InspectorScope::Segment);
    EXPECT_EQ(scope->current(), 0);
    EXPECT_TRUE(inspector->showsSegmentHalf());
    EXPECT_TRUE(inspector->segmentHalf()->isVisible());
    EXPECT_TRUE(inspector->segmentHalf()->hasBody());
    EXPECT_FALSE(inspector->globalHalf()->isVisible());
    QTest::mouseClick(scope->button(1), Qt::LeftButton);
    EXPECT_EQ(workbench->scope(), InspectorScope::Global);
    EXPECT_TRUE(inspector->globalHalf()->isVisible());
    QTest::mouseClick(scope->button(0), Qt::LeftButton);
    EXPECT_EQ(workbench->scope(), InspectorScope::Segment);

    // A stale item scope shows the global half and stays what it is.
    model->selectZoom(std::nullopt);
    workbench->setScope(InspectorScope::Segment);
    settle();
    EXPECT_EQ(inspector->scope(), InspectorScope::Segment);
    EXPECT_FALSE(inspector->showsSegmentHalf());
    EXPECT_TRUE(inspector->globalHalf()->isVisible());
    EXPECT_FALSE(inspector->segmentHalf()->isVisible());
    EXPECT_EQ(workbench->scope(), InspectorScope::Segment);
}

TEST_F(EditorInspectorTest, TargetingDisablesTheControlAndTheContentExportingOnlyTheContent)
{
    player = openReady(TakeBuilder::rich());
    show();
    QWidget *content = find("editor.inspector.content");
    EXPECT_TRUE(inspector->scopeControl()->isEnabled());
    EXPECT_TRUE(content->isEnabled());

    model->createZoom({2, 4});
    player = finishRender();
    const Uuid zoom = *model->selectedZoomID();
    workbench->startTargeting(zoom);
    ASSERT_EQ(workbench->targetZoomID(), zoom);
    EXPECT_EQ(inspector->targetZoomID(), zoom);
    EXPECT_EQ(inspector->segmentHalf()->targetZoomID(), zoom);
    EXPECT_FALSE(inspector->scopeControl()->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    workbench->endTargeting();
    EXPECT_TRUE(inspector->scopeControl()->isEnabled());
    EXPECT_TRUE(content->isEnabled());
    player->completeSeeks();
    settle();

    model->exportMovie([this](Size) -> std::optional<MovieExportDestination> {
        return MovieExportDestination{dir / "out.mp4",
                                      ExportClarity::Original,
                                      GIFPreviewDuration::Five};
    });
    settle();
    ASSERT_TRUE(model->exporting());
    EXPECT_TRUE(inspector->scopeControl()->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    exported.done.succeed();
    settle();
    EXPECT_TRUE(content->isEnabled());
}

TEST_F(EditorInspectorTest, CameraAndBackgroundOpenAtFirstAndEachHeaderFlipsItsSection)
{
    player = openReady(TakeBuilder::rich());
    show();
    struct Case
    {
        Section section;
        const char *identifier;
        const char *title;
        bool open;
    };
    const Case cases[] = {
        {Section::Camera, "editor.inspector.section.camera", "镜头与播放", true},
        {Section::Background, "editor.inspector.section.background", "背景", true},
        {Section::Cues, "editor.inspector.section.cues", "操作提示", false},
        {Section::Audio, "editor.inspector.section.audio", "音频", false},
        {Section::Info, "editor.inspector.section.info", "素材信息", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        QAbstractButton *button = find<QAbstractButton>(c.identifier);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(inspector->isExpanded(c.section), c.open);
        EXPECT_EQ(accessibleValue(button),
                  c.open ? QStringLiteral("已展开") : QStringLiteral("已收起"));
        EXPECT_EQ(inspector->sectionContent(c.section)->isVisible(), c.open);
        EXPECT_EQ(EditorInspector::section(QString::fromUtf8(c.identifier).section(u'.', -1)),
                  c.section);

        // A click anywhere on the header's width flips it, at once and on its own.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 2, 4));
        EXPECT_EQ(inspector->isExpanded(c.section), !c.open);
        EXPECT_EQ(inspector->sectionContent(c.section)->isVisible(), !c.open);
        EXPECT_EQ(accessibleValue(button),
                  c.open ? QStringLiteral("已收起") : QStringLiteral("已展开"));
    }
    // The others kept what their own clicks made of them.
    EXPECT_FALSE(inspector->isExpanded(Section::Camera));
    EXPECT_TRUE(inspector->isExpanded(Section::Cues));
    EXPECT_FALSE(EditorInspector::section(QStringLiteral("camera ")));

    // A new column starts over: nothing is kept.
    workbench.reset();
    show();
    EXPECT_TRUE(inspector->isExpanded(Section::Camera));
    EXPECT_TRUE(inspector->isExpanded(Section::Background));
    EXPECT_FALSE(inspector->isExpanded(Section::Cues));
}

TEST_F(EditorInspectorTest, TheCameraSectionShowsWhatTheTakeAndItsSectionsAllow)
{
    struct Case
    {
        const char *name;
        DemoTake take;
        std::vector<double> cuts;
        bool deleted;
        bool speedPicker;
        bool browserBox;
    };
    const Case cases[] = {
        {"one section, a browser page", TakeBuilder::rich(), {}, false, true, true},
        {"one section, no browser page", TakeBuilder::bare(), {}, false, true, false},
        {"two sections", TakeBuilder::rich(), {3}, false, false, true},
        {"everything deleted", TakeBuilder::rich(), {}, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openCut(c.take, c.cuts, c.deleted);
        ASSERT_EQ(model->timeline()->isEmpty(), c.deleted);
        show();
        // The item half has a picker of its own.
        EXPECT_EQ(findByIdentifier(inspector->globalHalf(), QStringLiteral("editor.footage.speed"))
                      ->isVisible(),
                  c.speedPicker);
        EXPECT_EQ(find("editor.global.hideBrowserChrome")->isVisible(), c.browserBox);
        EXPECT_TRUE(find("editor.global.depth")->isVisible());
        EXPECT_TRUE(focusActionsBox()->isVisible());
        workbench.reset();
        model->showLibrary();
        settle();
    }

    // The one picker applies to the one section as it stands; a cut hides it.
    openCut(TakeBuilder::rich(), {});
    show();
    auto *picker = inspector->globalHalf()->findChild<SpeedPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->comboBox(),
              findByIdentifier<QComboBox>(inspector->globalHalf(),
                                          QStringLiteral("editor.footage.speed")));
    EXPECT_EQ(picker->section(), model->timeline()->speedSections().front());
    picker->comboBox()->setCurrentIndex(int(PlaybackSpeed::Double));
    picker->comboBox()->activated(int(PlaybackSpeed::Double));
    settle();
    EXPECT_EQ(model->timeline()->speedSections().front().speed, PlaybackSpeed::Double);
    EXPECT_EQ(picker->section(), model->timeline()->speedSections().front());
    model->seek(2);
    player->completeSeeks();
    settle();
    model->splitFootage();
    settle();
    ASSERT_EQ(model->timeline()->speedSections().size(), 2u);
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(EditorInspectorTest, ACheckBoxCommitsOnlyARealChange)
{
    player = openReady(TakeBuilder::rich());
    show();
    struct Case
    {
        const char *name;
        std::function<QCheckBox *()> box;
        std::function<bool(const MovieAppearance &)> field;
    };
    const Case cases[] = {
        {"自动聚焦操作",
         [this] { return focusActionsBox(); },
         [](const MovieAppearance &a) {
             return a.focusActions;
         }},
        {"隐藏浏览器地址栏和标签栏",
         [this] { return find<QCheckBox>("editor.global.hideBrowserChrome"); },
         [](const MovieAppearance &a) {
             return a.hidesBrowserChrome;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCheckBox *box = c.box();
        ASSERT_TRUE(box);
        const bool before = c.field(model->timeline()->appearance());
        EXPECT_EQ(box->isChecked(), before);
        const std::size_t steps = probe->undoCount();

        // On the indicator: the box is wider than what it draws.
        const QPoint indicator(6, box->height() / 2);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
        player = finishRender();
        EXPECT_EQ(c.field(model->timeline()->appearance()), !before);
        EXPECT_EQ(probe->undoCount(), steps + 1);

        // Undone behind its back the box follows; set to the value the timeline already
        // has, it commits nothing.
        model->undo();
        player = finishRender();
        EXPECT_EQ(box->isChecked(), before);
        {
            const QSignalBlocker blocker(box);
            box->setChecked(!before);
        }
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
        settle();
        EXPECT_EQ(box->isChecked(), before);
        EXPECT_EQ(c.field(model->timeline()->appearance()), before);
        EXPECT_EQ(probe->undoCount(), steps);
    }
}

TEST_F(EditorInspectorTest, TheDefaultDepthIsClampedBeforeTheControllerStoresIt)
{
    player = openReady(TakeBuilder::rich());
    show();
    InspectorNumber *depth = depthRow();
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->lineEdit()->text(), QStringLiteral("1.8"));
    struct Case
    {
        const char *typed;
        double stored;
        std::size_t steps;
    };
    for (const Case &c : {Case{"9", 4, 1}, Case{"4", 4, 1}, Case{"0", 1, 2}, Case{"x", 1, 2}}) {
        SCOPED_TRACE(c.typed);
        QLineEdit *field = typeDepth(QString::fromLatin1(c.typed));
        ASSERT_TRUE(field);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(model->timeline()->zoomScale(), c.stored);
        EXPECT_EQ(probe->undoCount(), c.steps);
        EXPECT_EQ(field->text(), InspectorNumber::format(c.stored));
        if (!renders.builds.empty() && !renders.builds.back()->result.isDone()) {
            player = finishRender();
        }
    }
}

TEST_F(EditorInspectorTest, TheFootageInformation)
{
    struct Case
    {
        const char *name;
        DemoTake take;
        const char *duration;
        std::optional<const char *> keyCues;
    };
    const Case cases[] = {
        {"75.3 s without cues", TakeBuilder::bare(75.3), "01:15.30", std::nullopt},
        {"6 s with two cues", TakeBuilder::rich(6), "00:06.00", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        player = openReady(c.take);
        show();
        inspector->toggleSection(Section::Info);
        settle();
        EXPECT_EQ(find<QLabel>("editor.info.duration")->text(), QString::fromUtf8(c.duration));
        EXPECT_EQ(workbenchTime(75.3, 2), QStringLiteral("01:15.30"));
        auto *cues = find<QLabel>("editor.info.keyCues");
        EXPECT_EQ(cues->isVisible(), c.keyCues.has_value());
        if (c.keyCues) {
            EXPECT_EQ(cues->text(), QString::fromUtf8(*c.keyCues));
        }
        workbench.reset();
        model->showLibrary();
        settle();
    }
}

// A depth typed and left unfinished is committed when the controller is about to leave the
// editor, quit, open another project or export: one undo step of the recording it was
// typed for, saved with it.
TEST_F(EditorInspectorTest, ATypedDepthSurvivesLeavingTheEditor)
{
    struct Case
    {
        const char *name;
        std::function<void()> leave;
        // Whether the recording is still the one open afterwards.
        bool staysOpen;
    };
    RecordingSummary other;
    const Case cases[] = {
        {"返回资料库", [this] { model->showLibrary(); }, false},
        {"新录制", [this] { model->newRecording(); }, false},
        {"导出",
         [this] {
             model->exportMovie([this](Size) -> std::optional<MovieExportDestination> {
                 return MovieExportDestination{dir / "out.mp4",
                                               ExportClarity::Original,
                                               GIFPreviewDuration::Five};
             });
         },
         true},
        {"project.open", [this, &other] { wait(model->openSessionProject(other.id)); }, false},
        // Last: the controller stays quitting.
        {"quit", [this] { model->prepareToQuit(QuitOrigin::Menu); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        other = library->add(TakeBuilder::bare(4));
        player = openReady(TakeBuilder::rich());
        const RecordingID typedFor = summary.id;
        show();
        ASSERT_EQ(probe->undoCount(), 0u);
        QLineEdit *field = typeDepth(QStringLiteral("2.5"));
        ASSERT_TRUE(field);
        EXPECT_EQ(model->timeline()->zoomScale(), 1.8);

        // What the recording held by the time the drafts were due.
        std::optional<double> depthThen;
        std::size_t stepsThen = 0;
        const QMetaObject::Connection watch =
            QObject::connect(model.get(), &StudioModel::editorDraftsDue, model.get(), [&] {
                depthThen = model->timeline() ? std::optional(model->timeline()->zoomScale())
                                              : std::nullopt;
                stepsThen = probe->undoCount();
            });
        c.leave();
        settle();
        QObject::disconnect(watch);

        EXPECT_EQ(depthThen, 2.5);
        EXPECT_EQ(stepsThen, 1u);
        EXPECT_EQ(library->entries[typedFor].edits.zoomScale, 2.5);
        if (c.staysOpen) {
            ASSERT_TRUE(model->timeline());
            EXPECT_EQ(model->timeline()->zoomScale(), 2.5);
            EXPECT_EQ(probe->undoCount(), 1u);
            exported.done.succeed();
            settle();
            exported.done = {};
        } else if (model->timeline()) {
            // The other recording opened clean.
            EXPECT_EQ(model->project()->id, other.id);
            EXPECT_EQ(model->timeline()->zoomScale(), 1.8);
            EXPECT_EQ(probe->undoCount(), 0u);
        }
        workbench.reset();
        QApplication::processEvents();
        EXPECT_EQ(library->entries[typedFor].edits.zoomScale, 2.5);
        if (model->stage() != StudioModel::Stage::Library) {
            model->showLibrary();
        }
        settle();
    }
}

// Closing the screen hides the field, which commits, while the screen is being destroyed.
TEST_F(EditorInspectorTest, ClosingTheScreenCommitsATypedDepthAndReachesNoHalfDestroyedView)
{
    player = openReady(TakeBuilder::rich());
    show();
    ASSERT_TRUE(typeDepth(QStringLiteral("2.5")));
    workbench.reset();
    QApplication::processEvents();
    EXPECT_EQ(model->timeline()->zoomScale(), 2.5);
    EXPECT_EQ(probe->undoCount(), 1u);
}

TEST_F(EditorInspectorTest, PlaybackAndEditsRecreateNoWidgetAndLeaveATypedDraftAlone)
{
    player = openReady(TakeBuilder::rich());
    show();
    openEverySection();
    const QList<QObject *> before = inspector->findChildren<QObject *>();
    const QSet<QObject *> identities(before.begin(), before.end());

    QLineEdit *field = typeDepth(QStringLiteral("3.2"));
    ASSERT_TRUE(field);
    field->setCursorPosition(1);
    const int scrolled = inspector->scrollView()->verticalScrollBar()->value();

    model->togglePlayback();
    ASSERT_TRUE(model->isPlaying());
    // Two seconds at the player's 30 ticks a second.
    for (int tick = 1; tick <= 60; ++tick) {
        player->time = tick / 30.0;
        player->tick();
        QApplication::processEvents();
    }
    EXPECT_GT(model->playhead(), 1.9);

    const QList<QObject *> after = inspector->findChildren<QObject *>();
    EXPECT_EQ(QSet<QObject *>(after.begin(), after.end()), identities);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("3.2"));
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_EQ(inspector->scrollView()->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(model->timeline()->zoomScale(), 1.8);
    EXPECT_EQ(probe->undoCount(), 0u);

    // A commit of another control, and its undo, leave the same widgets and the typing.
    model->togglePlayback();
    QCheckBox *focusActions = focusActionsBox();
    QTest::mouseClick(focusActions, Qt::LeftButton, {}, QPoint(6, focusActions->height() / 2));
    player = finishRender();
    EXPECT_EQ(probe->undoCount(), 1u);
    model->undo();
    player = finishRender();
    const QList<QObject *> afterEdits = inspector->findChildren<QObject *>();
    EXPECT_EQ(QSet<QObject *>(afterEdits.begin(), afterEdits.end()), identities);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("3.2"));
    EXPECT_EQ(field->cursorPosition(), 1);
}

TEST_F(EditorInspectorTest, TheMusicSheetOpensWindowModalInApplyMode)
{
    player = openReady(TakeBuilder::rich());
    show();
    EXPECT_FALSE(inspector->showsMusicLibrary());
    inspector->toggleSection(Section::Audio);
    settle();
    // The audio section's library button.
    QTest::mouseClick(find<QAbstractButton>("editor.global.music.library"), Qt::LeftButton);
    settle();
    MusicLibraryView *sheet = inspector->musicLibrary();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->mode(), MusicLibraryMode::ApplyToRecording);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(inspector->showsMusicLibrary());
    sheet->reject();
    settle();
    EXPECT_FALSE(inspector->showsMusicLibrary());
    EXPECT_FALSE(inspector->musicLibrary());
}

TEST_F(EditorInspectorTest, Screenshots)
{
    player = openReady(TakeBuilder::rich(75.3));
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        show();
        openEverySection();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The whole column, as tall as its content.
        QWidget *content = find("editor.inspector.content");
        for (const qreal scale : {1.0, 2.0}) {
            const QString suffix =
                theme + QStringLiteral("-") + QString::number(int(scale)) + QStringLiteral("x");
            saveArtifact(renderedAt(inspector, scale),
                         QStringLiteral("editor-inspector-column-") + suffix);
            saveArtifact(renderedAt(content, scale),
                         QStringLiteral("editor-inspector-global-") + suffix);
        }
        workbench.reset();
    }
    StudioTheme::light().apply();
}

} // namespace
} // namespace kestio::test
