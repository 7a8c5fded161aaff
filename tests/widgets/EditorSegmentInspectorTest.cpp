#include "StudioEditingTesting.h"

#include <KestioDomain/Failure.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorSegmentInspector.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/RotationIcon.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioSegmentedControl.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/SubtitleTextEditor.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

using Axis = ZoomRotation::Axis;

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The segment half over the controller in the editor, shown at the inspector's width.
class EditorSegmentInspectorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        StudioTheme::light().apply();
    }

    void TearDown() override
    {
        inspector.reset();
        QApplication::processEvents();
        StudioTheme::light().apply();
        EditorFixture::TearDown();
    }

    void show()
    {
        inspector = std::make_unique<EditorSegmentInspector>(*model);
        inspector->setStartTargeting([this](const Uuid &zoom) { targeted.push_back(zoom); });
        const QSize size(220, 700);
        inspector->resize(size);
        ASSERT_TRUE(showAndWait(inspector.get(), size));
        inspector->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(inspector.get()));
        settle();
    }

    // A ready take of ten seconds and the inspector, then a zoom over `range` with this
    // tilt, selected, its render done.
    Uuid openZoom(ZoomRotation rotation = {}, TimeRange range = {1, 3})
    {
        if (!model->timeline()) {
            player = openReady(10);
            show();
        }
        model->createZoom(range);
        if (rotation != ZoomRotation()) {
            model->setZoomRotation(rotation, false);
        }
        finishRender();
        return *model->selectedZoomID();
    }

    Uuid openSubtitle(TimeRange range = {1, 3})
    {
        if (!model->timeline()) {
            player = openReady(10);
            show();
        }
        model->createSubtitle(range);
        finishRender();
        return *model->selectedSubtitleID();
    }

    // Columns of items no longer selected go at the next turn of the event loop, which a
    // test reaches only through this.
    void dropRetired() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        dropRetired();
        return findByIdentifier<T>(inspector.get(), QString::fromLatin1(identifier));
    }
    // The row whose field is "<identifier>.input".
    InspectorNumber *number(const char *identifier)
    {
        dropRetired();
        QWidget *field =
            findByIdentifier<QLineEdit>(inspector.get(),
                                        QString::fromLatin1(identifier) + QStringLiteral(".input"));
        for (QWidget *up = field; up; up = up->parentWidget()) {
            if (auto *row = qobject_cast<InspectorNumber *>(up)) {
                return row;
            }
        }
        return nullptr;
    }
    InspectorNumber *angle(Axis axis)
    {
        const char *names[] = {"editor.zoom.x", "editor.zoom.y", "editor.zoom.z"};
        return number(names[int(axis)]);
    }
    QToolButton *reset(Axis axis)
    {
        const char *names[] = {"editor.zoom.x.reset", "editor.zoom.y.reset", "editor.zoom.z.reset"};
        return find<QToolButton>(names[int(axis)]);
    }
    QAbstractButton *preset(int index)
    {
        dropRetired();
        return findByIdentifier<QAbstractButton>(inspector.get(),
                                                 QStringLiteral("editor.zoom.preset.")
                                                     + QString::number(index));
    }
    QString presetName()
    {
        QWidget *label = find("editor.zoom.preset");
        return label ? label->accessibleName() : QString();
    }
    QLabel *headingDetail(const char *identifier)
    {
        QWidget *heading = find(identifier);
        if (!heading) {
            return nullptr;
        }
        const QList<QLabel *> labels = heading->findChildren<QLabel *>();
        return labels.size() == 2 ? labels[1] : nullptr;
    }
    QLabel *headingTitle(const char *identifier)
    {
        QWidget *heading = find(identifier);
        return heading ? heading->findChildren<QLabel *>().value(0) : nullptr;
    }

    // Text as an input method hands it over, one character a key press.
    static void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease,
                              Qt::Key_unknown,
                              Qt::NoModifier,
                              QString(character));
            QApplication::sendEvent(widget, &release);
        }
    }

    // Types `text` into the field in place of what it shows.
    void typeInto(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    ZoomSegment zoom(const Uuid &id) const
    {
        for (const ZoomSegment &segment : model->timeline()->zoomSegments()) {
            if (segment.id() == id) {
                return segment;
            }
        }
        ADD_FAILURE() << "no such zoom";
        return {};
    }
    std::string subtitleText(const Uuid &id) const
    {
        for (const SubtitleSegment &segment : model->timeline()->subtitles()) {
            if (segment.id() == id) {
                return segment.text();
            }
        }
        ADD_FAILURE() << "no such subtitle";
        return {};
    }

    std::unique_ptr<EditorSegmentInspector> inspector;
    std::shared_ptr<FakePreviewPlayer> player;
    std::vector<Uuid> targeted;
};

TEST_F(EditorSegmentInspectorTest, NothingIsShownWithoutASegmentSelection)
{
    player = openReady(10);
    show();
    EXPECT_FALSE(inspector->hasBody());
    model->selectFootage(TimeRange{1, 2});
    settle();
    EXPECT_FALSE(inspector->hasBody());
    ASSERT_TRUE(find("editor.footage.range"));
    EXPECT_FALSE(find("editor.footage.range")->isVisible());

    model->selectSpeedSection(5);
    settle();
    ASSERT_TRUE(inspector->hasBody());
    ASSERT_TRUE(find("editor.footage.range"));
    EXPECT_TRUE(find("editor.footage.range")->isVisible());
    EXPECT_EQ(headingTitle("editor.footage.range")->text(), utf8("素材"));
    EXPECT_EQ(headingDetail("editor.footage.range")->text(), utf8("00:00.00 – 00:10.00"));
    auto *speed = inspector->findChild<SpeedPicker *>();
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->comboBox()->objectName(), QStringLiteral("editor.footage.speed"));
    EXPECT_EQ(speed->section(), model->timeline()->speedSections().front());
}

TEST_F(EditorSegmentInspectorTest, PresetsAreMatchedByAllThreeAngles)
{
    struct Case
    {
        ZoomRotation rotation;
        std::optional<int> preset;
        const char *name;
        bool resets[3];
    };
    const Case cases[] = {
        {{0, 0, 5}, std::nullopt, "自定义角度", {false, false, true}},
        {{-12, 18, 0}, 0, "左上角靠近", {true, true, false}},
        {{0, 0, 0}, 4, "正面", {false, false, false}},
        {{12, -18, 0}, 8, "右下角靠近", {true, true, false}},
        {{12, -18, 1}, std::nullopt, "自定义角度", {true, true, true}},
    };
    openZoom();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rotation.x() << " " << c.rotation.y() << " " << c.rotation.z());
        model->setZoomRotation(c.rotation, false);
        settle();
        EXPECT_EQ(presetName(), utf8(c.name));
        EXPECT_EQ(EditorSegmentInspector::presetIndex(c.rotation), c.preset);
        for (int index = 0; index < 9; ++index) {
            ASSERT_TRUE(preset(index));
            EXPECT_EQ(preset(index)->isChecked(), c.preset == index) << index;
            EXPECT_EQ(preset(index)->toolTip(),
                      utf8(EditorSegmentInspector::presetLabels()[std::size_t(index)]));
        }
        for (Axis axis : ZoomRotation::kAllAxes) {
            EXPECT_EQ(reset(axis)->isEnabled(), c.resets[int(axis)]) << int(axis);
            EXPECT_EQ(angle(axis)->value(), c.rotation[axis]);
        }
    }
}

TEST_F(EditorSegmentInspectorTest, TypedAnglesAreStoredAsWholeDegreesWithinTheAxis)
{
    struct Case
    {
        Axis axis;
        const char *typed;
        double shownWhileTyping;
        double stored;
        std::size_t steps;
    };
    const Case cases[] = {
        {Axis::X, "12.6", 13, 13, 1},
        {Axis::X, "99", 30, 30, 1},
        {Axis::Y, "-7.5", -8, -8, 1},
        {Axis::Z, "-20", -15, -15, 1},
        {Axis::X, "abc", 0, 0, 0},
    };
    const Uuid id = openZoom();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        model->setZoomRotation(ZoomRotation(), false);
        settle();
        const std::size_t before = probe->undoCount();
        QLineEdit *field = angle(c.axis)->lineEdit();
        typeInto(field, utf8(c.typed));
        // The typed text stays as it is; the value already reads it.
        EXPECT_EQ(field->text(), utf8(c.typed));
        EXPECT_EQ(angle(c.axis)->value(), c.shownWhileTyping);
        ASSERT_TRUE(model->rotationDraft());
        EXPECT_EQ(model->rotationDraft()->text, utf8(c.typed));
        EXPECT_TRUE(reset(c.axis)->isEnabled());
        // Nothing is stored until the typing is finished, and then after the event.
        EXPECT_EQ(zoom(id).rotation()[c.axis], 0);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(zoom(id).rotation()[c.axis], 0);
        settle();
        EXPECT_EQ(zoom(id).rotation()[c.axis], c.stored);
        EXPECT_EQ(probe->undoCount() - before, c.steps);
        EXPECT_FALSE(model->rotationDraft());
        EXPECT_EQ(field->text(), InspectorNumber::format(c.stored));
    }
}

TEST_F(EditorSegmentInspectorTest, TheStepperAndTheResetGoThroughTheAxis)
{
    const Uuid id = openZoom({5, 0, 0});
    QLineEdit *field = angle(Axis::X)->lineEdit();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
    settle();
    EXPECT_EQ(zoom(id).rotation(), ZoomRotation(6, 0, 0));
    // A typed, parsable draft is where the step starts from.
    typeInto(angle(Axis::Y)->lineEdit(), QStringLiteral("10"));
    angle(Axis::Y)->lineEdit()->setFocus();
    QTest::keyClick(angle(Axis::Y)->lineEdit(), Qt::Key_Up);
    settle();
    EXPECT_EQ(zoom(id).rotation(), ZoomRotation(6, 11, 0));
    ASSERT_TRUE(reset(Axis::X)->isEnabled());
    reset(Axis::X)->click();
    settle();
    EXPECT_EQ(zoom(id).rotation(), ZoomRotation(0, 11, 0));
    EXPECT_FALSE(reset(Axis::X)->isEnabled());
    EXPECT_TRUE(reset(Axis::Y)->isEnabled());
}

TEST_F(EditorSegmentInspectorTest, APresetEqualToTheRotationChangesNothing)
{
    const Uuid id = openZoom();
    const std::size_t before = probe->undoCount();
    preset(4)->click();
    settle();
    EXPECT_EQ(probe->undoCount(), before);
    EXPECT_EQ(zoom(id).rotation(), ZoomRotation());
    EXPECT_TRUE(preset(4)->isChecked());

    preset(2)->click();
    settle();
    EXPECT_EQ(probe->undoCount(), before + 1);
    EXPECT_EQ(zoom(id).rotation(), ZoomRotation::presets()[2]);
    EXPECT_TRUE(preset(2)->isChecked());
    EXPECT_FALSE(preset(4)->isChecked());
    EXPECT_EQ(presetName(), utf8("右上角靠近"));
}

TEST_F(EditorSegmentInspectorTest, TurningTheGlobalDepthOffGivesTheZoomTheDefault)
{
    const Uuid id = openZoom();
    auto *inherit = find<QCheckBox>("editor.zoom.inherit");
    auto *depth = number("editor.zoom.depth");
    ASSERT_TRUE(inherit && depth);
    ASSERT_EQ(model->timeline()->zoomScale(), 1.8);
    EXPECT_TRUE(inherit->isChecked());
    EXPECT_FALSE(depth->isEnabled());
    EXPECT_EQ(depth->lineEdit()->text(), QStringLiteral("1.8"));
    EXPECT_EQ(inherit->focusPolicy(), Qt::NoFocus);

    inherit->click();
    settle();
    EXPECT_EQ(zoom(id).depth(), std::optional<double>(1.8));
    EXPECT_FALSE(inherit->isChecked());
    EXPECT_TRUE(depth->isEnabled());

    typeInto(depth->lineEdit(), QStringLiteral("9"));
    QTest::keyClick(depth->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(zoom(id).depth(), std::optional<double>(4));

    inherit->click();
    settle();
    EXPECT_EQ(zoom(id).depth(), std::nullopt);
    EXPECT_TRUE(inherit->isChecked());
    EXPECT_FALSE(depth->isEnabled());
    EXPECT_EQ(depth->value(), 1.8);
}

TEST_F(EditorSegmentInspectorTest, ADepthTypedForAZoomIsDroppedOnceAnotherIsSelected)
{
    const Uuid second = openZoom({}, {5, 7});
    const Uuid first = openZoom({}, {1, 3});
    find<QCheckBox>("editor.zoom.inherit")->click();
    settle();
    ASSERT_EQ(zoom(first).depth(), std::optional<double>(1.8));
    // Another field of the window, next in the focus chain.
    auto *other = new QLineEdit(inspector.get());
    other->show();
    QPointer<InspectorNumber> depth = number("editor.zoom.depth");
    typeInto(depth->lineEdit(), QStringLiteral("3"));
    const std::size_t before = probe->undoCount();

    model->selectZoom(second);
    settle();
    dropRetired();
    EXPECT_FALSE(depth);
    // The focus went with the column rather than on to another field.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(zoom(first).depth(), std::optional<double>(1.8));
    EXPECT_EQ(zoom(second).depth(), std::nullopt);
    EXPECT_EQ(probe->undoCount(), before);
    // The column now is the other zoom's, made afresh.
    ASSERT_TRUE(number("editor.zoom.depth"));
    EXPECT_FALSE(number("editor.zoom.depth")->draft());
    EXPECT_FALSE(number("editor.zoom.depth")->isEnabled());
}

TEST_F(EditorSegmentInspectorTest, ASubtitleTypedForOneLandsOnItAfterAnotherIsSelected)
{
    const Uuid second = openSubtitle({5, 7});
    const Uuid first = openSubtitle({1, 3});
    QPointer<SubtitleTextEditor> editor = find<SubtitleTextEditor>("editor.subtitle.text");
    ASSERT_TRUE(editor);
    // A new, empty subtitle can be typed at once.
    EXPECT_TRUE(editor->hasFocus());
    typeText(editor, utf8("你好"));
    const std::size_t before = probe->undoCount();
    EXPECT_EQ(subtitleText(first), "");

    model->selectSubtitle(second);
    settle();
    dropRetired();
    EXPECT_FALSE(editor);
    EXPECT_EQ(subtitleText(first), "你好");
    EXPECT_EQ(subtitleText(second), "");
    EXPECT_EQ(probe->undoCount(), before + 1);
    EXPECT_EQ(model->selectedSubtitleID(), std::optional<Uuid>(second));
    ASSERT_TRUE(find<SubtitleTextEditor>("editor.subtitle.text"));
    EXPECT_EQ(find<SubtitleTextEditor>("editor.subtitle.text")->toPlainText(), QString());
}

TEST_F(EditorSegmentInspectorTest, HeadingsShowTheOutputRangeOrThatTheFootageIsGone)
{
    struct Case
    {
        bool subtitle;
        bool deleted;
        const char *title;
        const char *detail;
    };
    const Case cases[] = {
        {true, false, "字幕", "00:02.00 – 00:04.00"},
        {true, true, "字幕", "这条字幕位于已删除的画面中。"},
        {false, false, "缩放", "00:02.00 – 00:04.00"},
        {false, true, "缩放", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.subtitle << " " << c.deleted);
        const EditorSelection selection =
            c.subtitle ? EditorSelection(SubtitleSelection{openSubtitle({2, 4})})
                       : EditorSelection(ZoomSelection{openZoom({}, {2, 4})});
        if (c.deleted) {
            model->deleteTimelineItem(FootageSelection{{1.5, 4.5}});
            model->selectTrackItem(selection);
        }
        settle();
        const char *identifier = c.subtitle ? "editor.subtitle.range" : "editor.zoom.range";
        ASSERT_TRUE(headingTitle(identifier));
        EXPECT_EQ(headingTitle(identifier)->text(), utf8(c.title));
        QLabel *detail = headingDetail(identifier);
        ASSERT_TRUE(detail);
        // One element for assistive technologies, read as a heading.
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(find(identifier));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->role(), QAccessible::Heading);
        EXPECT_EQ(element->childCount(), 0);
        if (c.detail) {
            EXPECT_TRUE(detail->isVisible());
            EXPECT_EQ(detail->text(), utf8(c.detail));
            EXPECT_EQ(find(identifier)->accessibleName(),
                      utf8(c.title) + QStringLiteral(", ") + utf8(c.detail));
        } else {
            EXPECT_FALSE(detail->isVisible());
            EXPECT_EQ(find(identifier)->accessibleName(), utf8(c.title));
        }
        model->undo();
        if (c.deleted) {
            model->undo();
        }
        settle();
    }
}

TEST_F(EditorSegmentInspectorTest, ThePositionNeedsAPlayerAndNoRender)
{
    const Uuid id = openZoom();
    model->setZoomPosition(ZoomPosition::fixed({0.25, 0.755}));
    settle();
    auto *position = find<StudioSegmentedControl>("editor.zoom.position");
    auto *pick = find<QPushButton>("editor.zoom.pick");
    ASSERT_TRUE(position && pick);

    // Rendering after the commit.
    EXPECT_TRUE(model->rendering());
    EXPECT_FALSE(position->isEnabled());
    EXPECT_FALSE(pick->isEnabled());
    // What does not pick a point stays available.
    EXPECT_TRUE(find("editor.zoom.inherit")->isEnabled());
    EXPECT_TRUE(preset(0)->isEnabled());
    EXPECT_TRUE(angle(Axis::X)->isEnabled());

    finishRender();
    EXPECT_TRUE(position->isEnabled());
    EXPECT_TRUE(pick->isEnabled());

    // A failed render leaves no player.
    model->setZoomRotation({1, 0, 0}, false);
    settle();
    renders.builds.back()->result.fail(Failure("render failed"));
    settle();
    ASSERT_FALSE(model->player());
    ASSERT_FALSE(model->rendering());
    EXPECT_FALSE(position->isEnabled());
    EXPECT_FALSE(pick->isEnabled());
    EXPECT_EQ(zoom(id).position(), ZoomPosition::fixed({0.25, 0.755}));
}

TEST_F(EditorSegmentInspectorTest, ChoosingAFixedPositionOnlyStartsTargeting)
{
    const Uuid id = openZoom();
    auto *position = find<StudioSegmentedControl>("editor.zoom.position");
    auto *readout = find<QLabel>("editor.zoom.fixedPoint");
    auto *pick = find<QPushButton>("editor.zoom.pick");
    ASSERT_TRUE(position && readout && pick);
    EXPECT_EQ(position->current(), 0);
    EXPECT_FALSE(readout->isVisible());
    EXPECT_FALSE(pick->isVisible());

    const std::size_t before = probe->undoCount();
    position->button(1)->click();
    settle();
    EXPECT_EQ(targeted, std::vector<Uuid>{id});
    EXPECT_EQ(zoom(id).position(), ZoomPosition::followCursor());
    EXPECT_EQ(probe->undoCount(), before);
    // Until the owner says it targets this zoom, nothing is fixed to show.
    EXPECT_EQ(position->current(), 0);
    inspector->setTargetZoomID(id);
    EXPECT_EQ(position->current(), 1);
    EXPECT_FALSE(readout->isVisible());

    inspector->setTargetZoomID(std::nullopt);
    model->setZoomPosition(ZoomPosition::fixed({0.125, 0.875}));
    finishRender();
    EXPECT_EQ(position->current(), 1);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_EQ(readout->text(), QStringLiteral("X 12%   Y 88%"));
    EXPECT_TRUE(pick->isVisible());
    pick->click();
    EXPECT_EQ(targeted, (std::vector<Uuid>{id, id}));

    position->button(0)->click();
    settle();
    EXPECT_EQ(zoom(id).position(), ZoomPosition::followCursor());
    EXPECT_EQ(position->current(), 0);
    EXPECT_FALSE(readout->isVisible());
}

TEST_F(EditorSegmentInspectorTest, TheFixedPointReadsOutWithPrintfRounding)
{
    struct Case
    {
        Point point;
        const char *text;
    };
    const Case cases[] = {
        {{0, 1}, "X 0%   Y 100%"},
        {{0.25, 0.755}, "X 25%   Y 76%"},
        {{0.125, 0.875}, "X 12%   Y 88%"},
        {{0.004, 0.996}, "X 0%   Y 100%"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EditorSegmentInspector::fixedPointText(c.point), QString::fromLatin1(c.text));
    }
}

TEST_F(EditorSegmentInspectorTest, FocusAndCursorSurviveNotificationsDuringPlayback)
{
    enum class Field {
        Subtitle,
        Angle,
        Depth,
    };
    struct Case
    {
        Field field;
        const char *typed;
    };
    const Case cases[] = {{Field::Subtitle, "abc"}, {Field::Angle, "12"}, {Field::Depth, "3.5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QPointer<QWidget> field;
        if (c.field == Field::Subtitle) {
            openSubtitle({0.5, 9});
            auto *editor = find<SubtitleTextEditor>("editor.subtitle.text");
            editor->setFocus();
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            field = editor;
        } else {
            if (c.field == Field::Angle) {
                openZoom({}, {0.5, 9});
            } else {
                // The angle's zoom, still selected.
                ASSERT_TRUE(model->selectedZoomID());
                model->setZoomDepth(2);
                finishRender();
            }
            field = c.field == Field::Angle ? angle(Axis::X)->lineEdit()
                                            : number("editor.zoom.depth")->lineEdit();
            typeInto(qobject_cast<QLineEdit *>(field.data()), QString::fromLatin1(c.typed));
        }
        QTest::keyClick(field, Qt::Key_Left);
        const auto cursor = [&] {
            if (auto *editor = qobject_cast<SubtitleTextEditor *>(field.data())) {
                return editor->textCursor().position();
            }
            return qobject_cast<QLineEdit *>(field.data())->cursorPosition();
        };
        const auto shown = [&] {
            if (auto *editor = qobject_cast<SubtitleTextEditor *>(field.data())) {
                return editor->toPlainText();
            }
            return qobject_cast<QLineEdit *>(field.data())->text();
        };
        const int typedCursor = int(std::strlen(c.typed)) - 1;
        ASSERT_EQ(cursor(), typedCursor);

        model->togglePlayback();
        ASSERT_TRUE(model->isPlaying());
        for (int tick = 0; tick < 5; ++tick) {
            player->time = 1 + tick * 0.1;
            player->tick();
        }
        // A commit from elsewhere while playing renews the timeline and the selection.
        model->adjustZoom(2.5);
        settle();
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(cursor(), typedCursor);
        EXPECT_EQ(shown(), QString::fromLatin1(c.typed));
        model->pausePlayback();
        model->undo();
        finishRender();
    }
}

TEST_F(EditorSegmentInspectorTest, TextsFollowTheInterfaceLanguage)
{
    openZoom({0, 0, 5});
    useLanguage(QStringLiteral("en"));
    applyInterfaceLanguage();
    settle();
    EXPECT_EQ(headingTitle("editor.zoom.range")->text(), QStringLiteral("Zoom"));
    EXPECT_EQ(find<QCheckBox>("editor.zoom.inherit")->text(), QStringLiteral("Use Global Zoom"));
    EXPECT_EQ(presetName(), QStringLiteral("Custom Angle"));
    EXPECT_EQ(preset(4)->toolTip(), QStringLiteral("Front"));
    EXPECT_EQ(reset(Axis::Z)->toolTip(), QStringLiteral("Reset Z Axis"));
    useLanguage(QStringLiteral("zh-Hans"));
    applyInterfaceLanguage();
    settle();
    EXPECT_EQ(presetName(), utf8("自定义角度"));
}

TEST_F(EditorSegmentInspectorTest, ALongPresetNameShrinksInANarrowColumn)
{
    openZoom(ZoomRotation::presets()[8]);
    useLanguage(QStringLiteral("en"));
    applyInterfaceLanguage();
    // As narrow as the column goes.
    inspector->resize(inspector->minimumSizeHint().width(), inspector->height());
    settle();
    QWidget *name = find("editor.zoom.preset");
    ASSERT_TRUE(name);

    EXPECT_EQ(name->accessibleName(), QStringLiteral("Bottom Right Closer"));
    // Narrower than the text at its full size, inside the column.
    EXPECT_LT(name->width(), name->sizeHint().width());
    EXPECT_LE(name->geometry().right(), inspector->width());
    saveArtifact(
        renderedAt(inspector.get(), 2)
            .copy(QRect(0, 0, inspector->width() * 2, int(inspector->sizeHint().height() * 2))),
        QStringLiteral("segment-inspector-zoom-narrow-english-2x"));
    useLanguage(QStringLiteral("zh-Hans"));
    applyInterfaceLanguage();
}

TEST_F(EditorSegmentInspectorTest, ControlsTakeNoKeyboardFocus)
{
    openZoom();
    model->setZoomPosition(ZoomPosition::fixed({0.5, 0.5}));
    finishRender();
    model->setZoomDepth(2);
    finishRender();
    for (QAbstractButton *button : inspector->findChildren<QAbstractButton *>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // Tab walks the text fields only: the depth, then the three angles.
    QLineEdit *depth = number("editor.zoom.depth")->lineEdit();
    depth->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return depth->hasFocus(); }));
    for (Axis axis : ZoomRotation::kAllAxes) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), angle(axis)->lineEdit()) << int(axis);
    }
}

TEST_F(EditorSegmentInspectorTest, ZoomControlsScreenshots)
{
    struct Case
    {
        const char *name;
        ZoomRotation rotation;
        bool dark;
        qreal scale;
    };
    const Case cases[] = {
        {"preset-light-1x", ZoomRotation::presets()[0], false, 1},
        {"preset-light-2x", ZoomRotation::presets()[0], false, 2},
        {"preset-dark-1x", ZoomRotation::presets()[0], true, 1},
        {"preset-dark-2x", ZoomRotation::presets()[0], true, 2},
        {"custom-light-1x", {-7, 11, 3}, false, 1},
        {"custom-light-2x", {-7, 11, 3}, false, 2},
        {"custom-dark-1x", {-7, 11, 3}, true, 1},
        {"custom-dark-2x", {-7, 11, 3}, true, 2},
    };
    const Uuid id = openZoom();
    model->setZoomPosition(ZoomPosition::fixed({0.25, 0.755}));
    model->setZoomDepth(2.5);
    finishRender();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (c.dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        settle();
        model->setZoomRotation(c.rotation, false);
        if (model->rendering()) {
            finishRender();
        }
        ASSERT_EQ(zoom(id).rotation(), c.rotation);
        const QImage image = renderedAt(inspector.get(), c.scale)
                                 .copy(QRect(0,
                                             0,
                                             int(inspector->width() * c.scale),
                                             int(inspector->sizeHint().height() * c.scale)));
        const auto file =
            saveArtifact(image,
                         QStringLiteral("segment-inspector-zoom-") + QString::fromLatin1(c.name));
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

// How the editor is left with a typed, unfinished text.
enum class Exit {
    Library,
    NewRecording,
    Export,
    Quit,
    AgentOpen,
};

struct DraftCase
{
    Exit exit;
    bool subtitle;
};

class EditorSegmentDraftTest : public EditorSegmentInspectorTest,
                               public testing::WithParamInterface<DraftCase>
{};

TEST_P(EditorSegmentDraftTest, ATypedDraftIsOneStepBeforeTheEditorGoes)
{
    const DraftCase c = GetParam();
    const RecordingSummary other = library->add(4);
    Uuid item;
    if (c.subtitle) {
        item = openSubtitle();
        typeText(find<SubtitleTextEditor>("editor.subtitle.text"), utf8("未完"));
    } else {
        item = openZoom();
        typeInto(angle(Axis::X)->lineEdit(), QStringLiteral("7"));
    }
    const RecordingSummary open = summary;
    const std::size_t before = probe->undoCount();
    // The history goes with the timeline when the editor resets.
    std::optional<std::size_t> atReset;
    QObject context;
    QObject::connect(model.get(), &StudioModel::timelineChanged, &context, [&] {
        if (!model->timeline() && !atReset) {
            atReset = probe->undoCount();
        }
    });

    switch (c.exit) {
    case Exit::Library:
        model->showLibrary();
        break;
    case Exit::NewRecording:
        model->newRecording();
        break;
    case Exit::Export:
        model->exportMovie([](Size) { return std::optional<MovieExportDestination>(); });
        break;
    case Exit::Quit:
        model->prepareToQuit(QuitOrigin::Menu);
        break;
    case Exit::AgentOpen:
        wait(model->openSessionProject(other.id));
        break;
    }
    settle();
    EXPECT_EQ(atReset.value_or(probe->undoCount()) - before, 1U);
    const EditDecisions &saved = library->entries.at(open.id).edits;
    if (c.subtitle) {
        ASSERT_EQ(saved.subtitles.size(), 1U);
        EXPECT_EQ(saved.subtitles[0].id(), item);
        EXPECT_EQ(saved.subtitles[0].text(), "未完");
    } else {
        ASSERT_EQ(saved.zoomSegments.size(), 1U);
        EXPECT_EQ(saved.zoomSegments[0].rotation(), ZoomRotation(7, 0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Exits,
                         EditorSegmentDraftTest,
                         testing::Values(DraftCase{Exit::Library, true},
                                         DraftCase{Exit::NewRecording, true},
                                         DraftCase{Exit::Export, true},
                                         DraftCase{Exit::Quit, true},
                                         DraftCase{Exit::AgentOpen, true},
                                         DraftCase{Exit::Library, false},
                                         DraftCase{Exit::NewRecording, false},
                                         DraftCase{Exit::Export, false},
                                         DraftCase{Exit::Quit, false},
                                         DraftCase{Exit::AgentOpen, false}));

} // namespace
} // namespace kestio::test
