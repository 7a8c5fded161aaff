#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioDomain/ExportOptions.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/BackToLibraryButton.h>
#include <KestioViews/EditorPreview.h>
#include <KestioViews/EditorTransport.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/MovieExportPanel.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace kestio {

enum class EditorWorkbench::KeyCommand {
    EndTargeting,
    PlayPause,
    // A held Space: taken, and nothing happens.
    PlayPauseRepeat,
    PreviousFrame,
    NextFrame,
    Undo,
    Redo,
    SelectAll,
    DeleteSelection,
};

// The area under the toolbar, whose size decides the inspector's width and the timeline's
// height.
class EditorWorkbench::EditingArea final : public QWidget
{
public:
    explicit EditingArea(EditorWorkbench *workbench)
        : QWidget(workbench)
        , m_workbench(workbench)
    {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_workbench->applyAreaSize(size());
    }

private:
    EditorWorkbench *m_workbench;
};

namespace {

constexpr int kToolbarHeight = 54;
constexpr int kTargetingBarHeight = 32;
constexpr int kTransportHeight = 38;
constexpr int kPadding = 16;

// Editor buttons take no keyboard focus, so Space and the arrows always reach the
// shortcuts and no focus change commits a field being typed in.
QPushButton *makeButton(const QString &icon, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    if (!icon.isEmpty()) {
        button->setIcon(StudioIcon::named(icon));
    }
    return button;
}

} // namespace

EditorWorkbench::EditorWorkbench(StudioModel &model, EditorShortcuts &shortcuts, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_shortcuts(shortcuts)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    column->addWidget(makeDivider(Qt::Horizontal, this));

    m_area = new EditingArea(this);
    auto *row = new QHBoxLayout(m_area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *main = new QWidget(m_area);
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    mainColumn->addWidget(makeTargetingBar());

    auto *canvas = new WorkbenchPanel(&StudioStyle::canvas, main);
    canvas->setObjectName(QStringLiteral("editor.previewArea"));
    auto *canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_previewSlot = new QWidget(canvas);
    m_previewSlot->setObjectName(QStringLiteral("editor.previewSlot"));
    new QVBoxLayout(m_previewSlot);
    m_previewSlot->layout()->setContentsMargins(0, 0, 0, 0);
    canvasLayout->addWidget(m_previewSlot);
    mainColumn->addWidget(canvas, 1);

    m_transportSlot = new WorkbenchPanel(&StudioStyle::panel, main);
    m_transportSlot->setObjectName(QStringLiteral("editor.transportSlot"));
    m_transportSlot->setFixedHeight(kTransportHeight);
    new QHBoxLayout(m_transportSlot);
    m_transportSlot->layout()->setContentsMargins(kPadding, 0, kPadding, 0);
    mainColumn->addWidget(m_transportSlot);
    mainColumn->addWidget(makeDivider(Qt::Horizontal, main));

    m_timelineSlot = new WorkbenchPanel(&StudioStyle::panel, main);
    m_timelineSlot->setObjectName(QStringLiteral("editor.timelineSlot"));
    new QVBoxLayout(m_timelineSlot);
    m_timelineSlot->layout()->setContentsMargins(0, 0, 0, 0);
    mainColumn->addWidget(m_timelineSlot);
    row->addWidget(main, 1);

    m_inspectorDivider = makeDivider(Qt::Vertical, m_area);
    row->addWidget(m_inspectorDivider);
    m_inspectorSlot = new WorkbenchPanel(&StudioStyle::panel, m_area);
    m_inspectorSlot->setObjectName(QStringLiteral("editor.inspectorSlot"));
    new QVBoxLayout(m_inspectorSlot);
    m_inspectorSlot->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_inspectorSlot);
    column->addWidget(m_area, 1);

    setPreview(new EditorPreview(m_model, *this));
    setTransport(new EditorTransport(m_model));
    applyAreaSize(m_area->size());

    m_keys = new WindowKeyCommands(this);
    m_keys->setHandler(WindowKeyCommands::Handler{
        [this](const EditorKeyPress &press) { return matchesKey(press); },
        [this](const EditorKeyPress &press) {
            performKey(press);
        }});

    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            focusMoved(now);
        });
    connect(&m_model, &StudioModel::editorSelectionChanged, this, [this] {
        selectionWasAssigned();
    });
    for (const auto changed : {&StudioModel::projectChanged,
                               &StudioModel::timelineChanged,
                               &StudioModel::playerChanged,
                               &StudioModel::renderingChanged,
                               &StudioModel::exportingChanged,
                               &StudioModel::importingBackgroundChanged,
                               &StudioModel::importingMusicChanged,
                               &StudioModel::outputFileChanged,
                               &StudioModel::waitingForExportChanged,
                               &StudioModel::rotationDraftChanged,
                               &StudioModel::seekingChanged,
                               &StudioModel::isPlayingChanged}) {
        connect(&m_model, changed, this, &EditorWorkbench::refresh);
    }
    retranslate();
    selectionWasAssigned();
    refresh();
}

EditorWorkbench::~EditorWorkbench()
{
    // Destroying the children moves the focus; by then this is no workbench any more.
    disconnect(m_focusConnection);
    // A field hidden with the screen commits its typed draft, and the views that hear of
    // the edit ask the workbench; so the screen hides while it is still whole.
    hide();
    disconnect(&m_model, nullptr, this, nullptr);
}

QWidget *EditorWorkbench::makeToolbar()
{
    auto *toolbar = new WorkbenchPanel(&StudioStyle::panel, this);
    toolbar->setObjectName(QStringLiteral("editor.toolbar"));
    toolbar->setFixedHeight(kToolbarHeight);
    auto *items = new QHBoxLayout(toolbar);
    items->setContentsMargins(kPadding, 0, kPadding, 0);
    items->setSpacing(12);

    m_back = new BackToLibraryButton([this] { m_model.showLibrary(); }, toolbar);
    items->addWidget(m_back);
    m_title = new StudioWorkspaceTitle(QT_TRANSLATE_NOOP("Kestio", "剪辑工作台"),
                                       m_model.projectTitle(),
                                       toolbar);
    items->addWidget(m_title);
    m_newRecording = makeButton(QStringLiteral("plus"), "editor.newRecording", toolbar);
    connect(m_newRecording, &QPushButton::clicked, this, [this] { m_model.newRecording(); });
    items->addWidget(m_newRecording);
    items->addSpacing(6);
    items->addStretch(1);

    m_activity = new QWidget(toolbar);
    m_activity->setObjectName(QStringLiteral("editor.activity"));
    auto *activity = new QHBoxLayout(m_activity);
    activity->setContentsMargins(0, 0, 0, 0);
    activity->setSpacing(12);
    activity->addWidget(
        new WorkbenchSpinner(StudioStyle::controlHeight(StudioStyle::ControlSize::Small) - 4,
                             m_activity));
    m_activityLabel = new QLabel(m_activity);
    m_activityLabel->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    activity->addWidget(m_activityLabel);
    items->addWidget(m_activity);

    m_revealButton = makeButton(QStringLiteral("folder"), "editor.revealOutput", toolbar);
    connect(m_revealButton, &QPushButton::clicked, this, [this] {
        if (m_reveal && m_model.outputFile()) {
            m_reveal(*m_model.outputFile());
        }
    });
    items->addWidget(m_revealButton);

    m_inspectorToggle =
        makeButton(QStringLiteral("sidebar.right"), "editor.inspector.toggle", toolbar);
    connect(m_inspectorToggle, &QPushButton::clicked, this, [this] {
        setInspectorVisible(!m_inspectorVisible);
    });
    items->addWidget(m_inspectorToggle);

    m_cancelExport = makeButton(QString(), "editor.cancelExport", toolbar);
    connect(m_cancelExport, &QPushButton::clicked, this, [this] { m_model.cancelExport(); });
    items->addWidget(m_cancelExport);
    m_export = studioPrimaryAction(
        makeButton(QStringLiteral("square.and.arrow.up"), "editor.export", toolbar));
    connect(m_export, &QPushButton::clicked, this, &EditorWorkbench::exportMovie);
    items->addWidget(m_export);
    return toolbar;
}

QWidget *EditorWorkbench::makeTargetingBar()
{
    m_targetingBar = new WorkbenchPanel(
        [] {
            QColor tint = StudioStyle::actionFill();
            tint.setAlphaF(0.13);
            return tint;
        },
        this);
    m_targetingBar->setObjectName(QStringLiteral("editor.targetingBar"));
    m_targetingBar->setFixedHeight(kTargetingBarHeight);
    auto *items = new QHBoxLayout(m_targetingBar);
    items->setContentsMargins(12, 0, 12, 0);
    items->setSpacing(8);
    auto *scope = new QLabel(m_targetingBar);
    const int iconSize = StudioStyle::font(StudioStyle::TextStyle::Callout).pixelSize();
    scope->setPixmap(StudioIcon::named(QStringLiteral("scope")).pixmap(iconSize, iconSize));
    items->addWidget(scope);
    m_targetingText = new QLabel(m_targetingBar);
    m_targetingText->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout, QFont::Medium));
    items->addWidget(m_targetingText);
    m_targetingSpinner =
        new WorkbenchSpinner(StudioStyle::controlHeight(StudioStyle::ControlSize::Mini) - 4,
                             m_targetingBar);
    items->addWidget(m_targetingSpinner);
    items->addStretch(1);
    m_cancelTargeting = makeButton(QString(), "editor.cancelTargeting", m_targetingBar);
    StudioStyle::setControlSize(m_cancelTargeting, StudioStyle::ControlSize::Small);
    connect(m_cancelTargeting, &QPushButton::clicked, this, &EditorWorkbench::endTargeting);
    items->addWidget(m_cancelTargeting);
    m_targetingBar->hide();
    return m_targetingBar;
}

void EditorWorkbench::setRevealFile(RevealFile reveal)
{
    m_reveal = std::move(reveal);
    refresh();
}

void EditorWorkbench::setKeyboardLayout(KeyboardLayout layout)
{
    m_keys->setKeyboardLayout(std::move(layout));
}

void EditorWorkbench::setChooseExport(ChooseExport choose)
{
    m_choose = std::move(choose);
}

void EditorWorkbench::fillSlot(QWidget *slot, QWidget *content)
{
    QLayout *layout = slot->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    content->setParent(slot);
    layout->addWidget(content);
    content->show();
}

void EditorWorkbench::setPreview(QWidget *preview)
{
    fillSlot(m_previewSlot, preview);
}

void EditorWorkbench::setTransport(QWidget *transport)
{
    fillSlot(m_transportSlot, transport);
}

void EditorWorkbench::setTimeline(QWidget *timeline)
{
    fillSlot(m_timelineSlot, timeline);
}

void EditorWorkbench::setInspector(QWidget *inspector)
{
    fillSlot(m_inspectorSlot, inspector);
}

double EditorWorkbench::inspectorWidth(double areaWidth)
{
    return areaWidth < 940 ? 250 : 280;
}

double EditorWorkbench::timelineHeight(double areaHeight)
{
    return std::clamp(areaHeight * 0.29, 201.0, 219.0);
}

void EditorWorkbench::applyAreaSize(QSize size)
{
    m_inspectorSlot->setFixedWidth(int(std::lround(inspectorWidth(size.width()))));
    m_timelineSlot->setFixedHeight(int(std::lround(timelineHeight(size.height()))));
}

void EditorWorkbench::setInspectorVisible(bool visible)
{
    m_inspectorVisible = visible;
    m_inspectorDivider->setVisible(visible);
    m_inspectorSlot->setVisible(visible);
    retranslate();
    Q_EMIT inspectorVisibleChanged();
}

void EditorWorkbench::setScope(InspectorScope scope)
{
    m_scope = scope;
    Q_EMIT scopeChanged();
}

void EditorWorkbench::setTargetZoomID(std::optional<Uuid> zoom)
{
    m_targetZoomID = std::move(zoom);
    refresh();
    Q_EMIT targetZoomIDChanged();
}

void EditorWorkbench::endTargeting()
{
    setTargetZoomID(std::nullopt);
}

void EditorWorkbench::setTimelineFocused(bool focused)
{
    if (focused != m_timelineFocused) {
        m_timelineFocused = focused;
        Q_EMIT timelineFocusedChanged();
    }
}

void EditorWorkbench::focusMoved(QWidget *now)
{
    setTimelineFocused(now && (now == m_timelineSlot || m_timelineSlot->isAncestorOf(now)));
}

bool EditorWorkbench::canNavigate() const
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    return timeline && timeline->duration() > 0 && m_model.player() && !m_model.rendering()
           && !m_model.exporting() && !m_targetZoomID;
}

const char *EditorWorkbench::activityLabel() const
{
    if (m_model.exporting()) {
        return QT_TRANSLATE_NOOP("Kestio", "正在导出");
    }
    if (m_model.importingMusic()) {
        return QT_TRANSLATE_NOOP("Kestio", "正在读取背景音乐");
    }
    return QT_TRANSLATE_NOOP("Kestio", "正在生成预览");
}

void EditorWorkbench::startTargeting(const Uuid &zoom)
{
    if (!m_model.player() || m_model.rendering() || m_model.exporting()) {
        return;
    }
    const std::optional<ZoomSegment> selected = m_model.selectedZoom();
    if (!selected || selected->id() != zoom) {
        return;
    }
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    const std::optional<TimeRange> range =
        timeline ? timeline->outputRange(*selected) : std::nullopt;
    if (!range) {
        return;
    }
    m_model.pausePlayback();
    const double playhead = m_model.playhead();
    m_model.seek(range->contains(playhead) ? playhead : (range->lower + range->upper) * 0.5);
    setTargetZoomID(zoom);
}

void EditorWorkbench::selectionWasAssigned()
{
    if (m_model.segment(m_model.editorSelection())) {
        setScope(InspectorScope::Segment);
        setInspectorVisible(true);
    } else {
        setScope(InspectorScope::Global);
    }
    setTargetZoomID(std::nullopt);
}

std::optional<EditorWorkbench::KeyCommand>
EditorWorkbench::keyCommand(const EditorKeyPress &press) const
{
    const bool plain = EditorShortcut::modifierBits(press.modifiers) == 0;
    if (press.key == Qt::Key_Escape && m_targetZoomID && plain) {
        return KeyCommand::EndTargeting;
    }
    if (m_targetZoomID || m_model.exporting()) {
        return std::nullopt;
    }
    const std::optional<EditorShortcut> shortcut = EditorShortcut::fromKeyPress(press);
    if (!shortcut) {
        return std::nullopt;
    }
    const std::optional<EditorAction> action = m_shortcuts.actionFor(*shortcut);
    if (!action) {
        return std::nullopt;
    }
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    switch (*action) {
    case EditorAction::PlayPause:
        if (!canNavigate()) {
            return std::nullopt;
        }
        return press.autoRepeat ? KeyCommand::PlayPauseRepeat : KeyCommand::PlayPause;
    case EditorAction::PreviousFrame:
        return canNavigate() ? std::optional(KeyCommand::PreviousFrame) : std::nullopt;
    case EditorAction::NextFrame:
        return canNavigate() ? std::optional(KeyCommand::NextFrame) : std::nullopt;
    case EditorAction::Undo:
        return m_model.canUndo() ? std::optional(KeyCommand::Undo) : std::nullopt;
    case EditorAction::Redo:
        return m_model.canRedo() ? std::optional(KeyCommand::Redo) : std::nullopt;
    case EditorAction::SelectAll:
        return m_timelineFocused && timeline && timeline->duration() > 0
                   ? std::optional(KeyCommand::SelectAll)
                   : std::nullopt;
    case EditorAction::DeleteSelection:
        return m_timelineFocused && !std::holds_alternative<NoSelection>(m_model.editorSelection())
                   ? std::optional(KeyCommand::DeleteSelection)
                   : std::nullopt;
    }
    return std::nullopt;
}

bool EditorWorkbench::matchesKey(const EditorKeyPress &press) const
{
    return keyCommand(press).has_value();
}

void EditorWorkbench::performKey(const EditorKeyPress &press)
{
    const std::optional<KeyCommand> command = keyCommand(press);
    if (!command) {
        return;
    }
    switch (*command) {
    case KeyCommand::EndTargeting:
        endTargeting();
        break;
    case KeyCommand::PlayPause:
        m_model.togglePlayback();
        break;
    case KeyCommand::PlayPauseRepeat:
        break;
    case KeyCommand::PreviousFrame:
        m_model.stepFrame(-1);
        break;
    case KeyCommand::NextFrame:
        m_model.stepFrame(1);
        break;
    case KeyCommand::Undo:
        m_model.undo();
        break;
    case KeyCommand::Redo:
        m_model.redo();
        break;
    case KeyCommand::SelectAll:
        m_model.selectTrackItem(FootageSelection{TimeRange{0, m_model.timeline()->duration()}});
        break;
    case KeyCommand::DeleteSelection:
        m_model.deleteTimelineItem(m_model.editorSelection());
        break;
    }
}

bool EditorWorkbench::handleKey(const EditorKeyPress &press)
{
    if (!matchesKey(press)) {
        return false;
    }
    performKey(press);
    return true;
}

void EditorWorkbench::exportMovie()
{
    if (m_choose) {
        m_model.exportMovie(m_choose);
        return;
    }
    m_model.exportMovie([this](Size videoSize) {
        MovieExportPanel panel(videoSize, window());
        return panel.chooseDestination();
    });
}

void EditorWorkbench::refresh()
{
    const bool exporting = m_model.exporting();
    m_back->setEnabled(!exporting);
    m_newRecording->setEnabled(!exporting);
    m_title->setDetail(m_model.projectTitle());
    m_activity->setVisible(m_model.rendering() || exporting || m_model.importingMusic());
    m_activityLabel->setText(interfaceText(activityLabel()));
    QPalette secondary = m_activityLabel->palette();
    secondary.setColor(QPalette::WindowText, StudioStyle::secondaryLabel());
    m_activityLabel->setPalette(secondary);
    m_revealButton->setVisible(m_reveal && m_model.outputFile());
    m_cancelExport->setVisible(exporting);
    m_export->setVisible(!exporting);
    m_export->setEnabled(m_model.canRequestExport() && !m_targetZoomID);
    m_targetingBar->setVisible(m_targetZoomID.has_value());
    m_targetingSpinner->setVisible(!m_model.canTargetFrame());
    m_transportSlot->setEnabled(canNavigate());
    m_timelineSlot->setEnabled(!m_targetZoomID && !exporting);
}

void EditorWorkbench::retranslate()
{
    m_newRecording->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "新录制")));
    m_revealButton->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "在 Finder 中显示成片")));
    const QString toggle = m_inspectorVisible
                               ? interfaceText(QT_TRANSLATE_NOOP("Kestio", "收起检查器"))
                               : interfaceText(QT_TRANSLATE_NOOP("Kestio", "展开检查器"));
    m_inspectorToggle->setToolTip(toggle);
    m_inspectorToggle->setAccessibleName(toggle);
    m_cancelExport->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "取消导出")));
    m_export->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "导出")));
    m_targetingText->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "在预览中点选固定中心")));
    m_cancelTargeting->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "取消（Esc）")));
    m_activityLabel->setText(interfaceText(activityLabel()));
}

void EditorWorkbench::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace kestio
