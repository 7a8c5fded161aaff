#include "Editor/Inspector/SegmentControls.h"
#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/EditorSegmentInspector.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/RotationIcon.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioSegmentedControl.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

// The preset tiles' rounded corners, which are also their hit area.
constexpr qreal kPresetRadius = 6;

struct AxisRow
{
    ZoomRotation::Axis axis;
    const char *title;
    const char *reset;
    const char *identifier;
};

const std::array<AxisRow, 3> kAxisRows = {{
    {ZoomRotation::Axis::X,
     QT_TRANSLATE_NOOP("Kestio", "X 俯仰"),
     QT_TRANSLATE_NOOP("Kestio", "X 轴归零"),
     "editor.zoom.x"},
    {ZoomRotation::Axis::Y,
     QT_TRANSLATE_NOOP("Kestio", "Y 侧转"),
     QT_TRANSLATE_NOOP("Kestio", "Y 轴归零"),
     "editor.zoom.y"},
    {ZoomRotation::Axis::Z,
     QT_TRANSLATE_NOOP("Kestio", "Z 平转"),
     QT_TRANSLATE_NOOP("Kestio", "Z 轴归零"),
     "editor.zoom.z"},
}};

const char *const kCustomAngle = QT_TRANSLATE_NOOP("Kestio", "自定义角度");

InspectorNumber::Range rangeOf(ZoomRotation::Axis axis)
{
    const ZoomRotation::AxisRange range = ZoomRotation::range(axis);
    return {range.lower, range.upper};
}

void setTitle(QAbstractButton *button, const char *key)
{
    const QString looked = interfaceText(key);
    button->setToolTip(looked);
    button->setAccessibleName(looked);
}

} // namespace

RotationPresetButton::RotationPresetButton(int index, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("editor.zoom.preset.") + QString::number(index));
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_icon = new RotationIcon(this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setRotation(ZoomRotation::presets()[std::size_t(index)]);
}

void RotationPresetButton::setSelected(bool selected)
{
    setChecked(selected);
    m_icon->setSelected(selected);
}

QSize RotationPresetButton::sizeHint() const
{
    return {m_icon->sizeHint().width(), RotationIcon::kHeight};
}

QSize RotationPresetButton::minimumSizeHint() const
{
    return {m_icon->minimumSizeHint().width(), RotationIcon::kHeight};
}

void RotationPresetButton::paintEvent(QPaintEvent *)
{
    // The icon is the whole face.
}

void RotationPresetButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_icon->setGeometry(rect());
}

bool RotationPresetButton::hitButton(const QPoint &position) const
{
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), kPresetRadius, kPresetRadius);
    return tile.contains(QPointF(position));
}

AngleRow::AngleRow(ZoomColumnContext context,
                   const Uuid &zoom,
                   ZoomRotation::Axis axis,
                   const char *titleKey,
                   const char *resetKey,
                   const QString &identifier,
                   QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_zoom(zoom)
    , m_axis(axis)
    , m_resetKey(resetKey)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);

    // The typed text is the controller's draft, so it outlives this row's redraws; the
    // row only shows it and hands each change over.
    QPointer<StudioModel> model(&m_context.model);
    InspectorNumber::Input input{
        [this] { return inputText(); },
        [model, zoom, axis](const QString &typed) {
            if (model) {
                model->updateRotationDraft(typed, axis, zoom);
            }
        },
        [this] { finish(); },
    };
    m_number = new InspectorNumber(
        titleKey,
        0,
        rangeOf(axis),
        QString::fromUtf8("°"),
        identifier,
        1,
        std::move(input),
        [model, zoom, axis](double degrees) {
            if (model && model->selectedZoomID() == zoom) {
                model->setRotationAxis(axis, degrees);
            }
        },
        this);
    row->addWidget(m_number, 1);

    m_reset = new QToolButton(this);
    m_reset->setObjectName(identifier + QStringLiteral(".reset"));
    m_reset->setFocusPolicy(Qt::NoFocus);
    m_reset->setAutoRaise(true);
    m_reset->setFixedSize(18, 18);
    m_reset->setIcon(StudioIcon::named(QStringLiteral("arrow.counterclockwise")));
    m_reset->setIconSize(QSize(12, 12));
    row->addWidget(m_reset);
    connect(m_reset, &QToolButton::clicked, this, [model, zoom, axis] {
        if (model && model->selectedZoomID() == zoom) {
            model->setRotationAxis(axis, 0);
        }
    });
    retranslate();
}

std::optional<QString> AngleRow::draftText() const
{
    const std::optional<StudioModel::RotationDraft> &draft = m_context.model.rotationDraft();
    if (draft && draft->segment == m_zoom && draft->axis == m_axis) {
        return draft->text;
    }
    return std::nullopt;
}

QString AngleRow::inputText() const
{
    return draftText().value_or(InspectorNumber::format(m_angle));
}

void AngleRow::finish()
{
    const std::optional<StudioModel::RotationDraft> &draft = m_context.model.rotationDraft();
    if (!draft || draft->segment != m_zoom || draft->axis != m_axis) {
        return;
    }
    // After the event that finished the typing, as its own step; a newer keystroke's draft
    // has another id, which the controller then ignores. The controller as the context
    // drops the call when it is gone by then.
    StudioModel *model = &m_context.model;
    QTimer::singleShot(0, model, [model, id = draft->id] { model->commitRotationDraft(id, true); });
}

void AngleRow::update(const ZoomSegment &zoom)
{
    m_angle = zoom.rotation()[m_axis];
    const std::optional<StudioModel::RotationDraft> &draft = m_context.model.rotationDraft();
    const bool ours = draft && draft->segment == m_zoom && draft->axis == m_axis;
    const std::optional<double> typed = ours ? draft->value() : std::nullopt;
    m_number->setValue(typed ? ZoomRotation::normalized(m_axis, *typed) : m_angle);
    // Setting an equal text would still move the cursor to the end.
    if (m_number->lineEdit()->text() != inputText()) {
        m_number->refreshText();
    }
    m_reset->setEnabled(m_angle != 0 || ours);
}

void AngleRow::retranslate()
{
    setTitle(m_reset, m_resetKey);
}

RotationControls::RotationControls(ZoomColumnContext context, const Uuid &zoom, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_zoom(zoom)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    titleRow->addWidget(m_title);
    titleRow->addSpacing(4);
    m_presetName = new FittingLabel(this);
    m_presetName->setObjectName(QStringLiteral("editor.zoom.preset"));
    titleRow->addWidget(m_presetName, 1);
    column->addLayout(titleRow);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(5);
    QPointer<StudioModel> model(&m_context.model);
    for (int index = 0; index < 9; ++index) {
        auto *button = new RotationPresetButton(index, this);
        m_presets[std::size_t(index)] = button;
        grid->addWidget(button, index / 3, index % 3);
        connect(button, &QAbstractButton::clicked, this, [model, zoom, index] {
            if (model && model->selectedZoomID() == zoom) {
                model->setZoomRotation(ZoomRotation::presets()[std::size_t(index)], true);
            }
        });
    }
    for (int columnIndex = 0; columnIndex < 3; ++columnIndex) {
        grid->setColumnStretch(columnIndex, 1);
    }
    column->addLayout(grid);

    for (const AxisRow &axis : kAxisRows) {
        auto *row = new AngleRow(m_context,
                                 zoom,
                                 axis.axis,
                                 axis.title,
                                 axis.reset,
                                 QString::fromLatin1(axis.identifier),
                                 this);
        m_rows[std::size_t(axis.axis)] = row;
        column->addWidget(row);
    }
    restyle();
    retranslate();
}

void RotationControls::update(const ZoomSegment &zoom)
{
    m_current = EditorSegmentInspector::presetIndex(zoom.rotation());
    for (int index = 0; index < 9; ++index) {
        m_presets[std::size_t(index)]->setSelected(m_current == index);
    }
    for (AngleRow *row : m_rows) {
        row->update(zoom);
    }
    showPresetName();
}

void RotationControls::showPresetName()
{
    const auto &labels = EditorSegmentInspector::presetLabels();
    m_presetName->setText(
        interfaceText(m_current ? labels[std::size_t(*m_current)] : kCustomAngle));
}

void RotationControls::retranslate()
{
    m_title->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "3D 旋转")));
    showPresetName();
    const auto &labels = EditorSegmentInspector::presetLabels();
    for (std::size_t index = 0; index < labels.size(); ++index) {
        setTitle(m_presets[index], labels[index]);
    }
    for (AngleRow *row : m_rows) {
        row->retranslate();
    }
}

void RotationControls::restyle()
{
    m_title->setFont(StudioStyle::groupTitle());
    m_presetName->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
}

ZoomControls::ZoomControls(ZoomColumnContext context, const ZoomSegment &zoom, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_id(zoom.id())
    , m_zoom(zoom)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_heading = new SegmentHeading(QT_TRANSLATE_NOOP("Kestio", "缩放"),
                                   QStringLiteral("editor.zoom.range"),
                                   nullptr,
                                   this);
    column->addWidget(m_heading);

    auto *positionBlock = new QVBoxLayout;
    positionBlock->setContentsMargins(0, 0, 0, 0);
    positionBlock->setSpacing(4);
    m_positionTitle = new QLabel(this);
    m_positionTitle->setTextFormat(Qt::PlainText);
    positionBlock->addWidget(m_positionTitle);
    m_position = new StudioSegmentedControl(
        {QT_TRANSLATE_NOOP("Kestio", "跟随光标"), QT_TRANSLATE_NOOP("Kestio", "固定位置")},
        QStringLiteral("editor.zoom.position"),
        QT_TRANSLATE_NOOP("Kestio", "位置"),
        this);
    positionBlock->addWidget(m_position);
    column->addLayout(positionBlock);
    connect(m_position, &StudioSegmentedControl::chosen, this, [this](int index) {
        choosePosition(index);
    });

    m_fixed = new QWidget(this);
    auto *fixedBlock = new QVBoxLayout(m_fixed);
    fixedBlock->setContentsMargins(0, 0, 0, 0);
    fixedBlock->setSpacing(4);
    m_readout = new QLabel(m_fixed);
    m_readout->setObjectName(QStringLiteral("editor.zoom.fixedPoint"));
    m_readout->setTextFormat(Qt::PlainText);
    fixedBlock->addWidget(m_readout);
    m_pick = new QPushButton(m_fixed);
    m_pick->setObjectName(QStringLiteral("editor.zoom.pick"));
    m_pick->setFocusPolicy(Qt::NoFocus);
    m_pick->setIcon(StudioIcon::named(QStringLiteral("scope")));
    StudioStyle::setControlSize(m_pick, StudioStyle::ControlSize::Small);
    fixedBlock->addWidget(m_pick, 0, Qt::AlignLeft);
    column->addWidget(m_fixed);
    connect(m_pick, &QPushButton::clicked, this, [this] {
        if (m_context.startTargeting) {
            m_context.startTargeting(m_id);
        }
    });

    m_inherit = new QCheckBox(this);
    m_inherit->setObjectName(QStringLiteral("editor.zoom.inherit"));
    m_inherit->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_inherit);
    connect(m_inherit, &QCheckBox::clicked, this, [this](bool on) { setInherits(on); });

    QPointer<StudioModel> model(&m_context.model);
    const Uuid id = m_id;
    m_depth = new InspectorNumber(
        QT_TRANSLATE_NOOP("Kestio", "片段倍率"),
        zoom.depth().value_or(m_defaultDepth),
        {kMinimumZoomDepth, kMaximumZoomDepth},
        QString::fromUtf8("×"),
        QStringLiteral("editor.zoom.depth"),
        0.25,
        std::nullopt,
        // setZoomDepth changes whichever zoom is selected: a value typed for this zoom is
        // dropped once another one is.
        [model, id](double depth) {
            if (model && model->selectedZoomID() == id) {
                model->setZoomDepth(depth);
            }
        },
        this);
    m_depth->commitOn(m_context.model);
    column->addWidget(m_depth);

    auto *divider = new QWidget(this);
    auto *dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 4, 0, 4);
    dividerLayout->addWidget(makeDivider(Qt::Horizontal, divider));
    column->addWidget(divider);

    m_rotation = new RotationControls(m_context, m_id, this);
    column->addWidget(m_rotation);

    restyle();
    retranslate();
}

bool ZoomControls::owned() const
{
    return m_context.model.selectedZoomID() == m_id;
}

void ZoomControls::update(const ZoomSegment &zoom, const EditTimeline &timeline, bool targeted)
{
    m_zoom = zoom;
    m_defaultDepth = timeline.zoomScale();
    m_targeted = targeted;
    m_heading->setRange(timeline.outputRange(zoom));
    refreshPosition();
    {
        const QSignalBlocker blocker(m_inherit);
        m_inherit->setChecked(!zoom.depth());
    }
    m_depth->setValue(zoom.depth().value_or(m_defaultDepth));
    m_depth->setEnabled(zoom.depth().has_value());
    m_rotation->update(zoom);
}

void ZoomControls::refreshPosition()
{
    const std::optional<Point> &point = m_zoom.position().fixedPoint();
    m_position->setCurrent(m_targeted || point ? 1 : 0);
    const bool canPick = m_context.model.player() && !m_context.model.rendering();
    m_position->setEnabled(canPick);
    m_pick->setEnabled(canPick);
    if (point) {
        m_readout->setText(EditorSegmentInspector::fixedPointText(*point));
    }
    m_fixed->setVisible(point.has_value());
}

void ZoomControls::choosePosition(int index)
{
    if (index == 0) {
        if (owned()) {
            m_context.model.setZoomPosition(ZoomPosition::followCursor());
        }
    } else if (m_context.startTargeting) {
        // The position changes only once a point is picked in the preview.
        m_context.startTargeting(m_id);
    }
    refreshPosition();
}

void ZoomControls::setInherits(bool inherits)
{
    if (owned()) {
        m_context.model.setZoomDepth(inherits ? std::nullopt
                                              : std::optional<double>(m_defaultDepth));
    }
    const QSignalBlocker blocker(m_inherit);
    m_inherit->setChecked(!m_zoom.depth());
}

void ZoomControls::retranslate()
{
    m_positionTitle->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "位置")));
    const QString pick = interfaceText(QT_TRANSLATE_NOOP("Kestio", "更改固定位置"));
    m_pick->setText(pick);
    m_pick->setAccessibleName(pick);
    m_inherit->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "使用全局倍率")));
    m_rotation->retranslate();
}

void ZoomControls::restyle()
{
    m_readout->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    StudioText::setColour(m_readout, StudioStyle::secondaryLabel());
    m_rotation->restyle();
}

void ZoomControls::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

} // namespace kestio
