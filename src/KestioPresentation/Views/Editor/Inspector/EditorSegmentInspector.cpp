#include "Editor/Inspector/SegmentControls.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/WorkbenchTime.h>
#include <KestioViews/EditorSegmentInspector.h>

#include <QApplication>
#include <QVBoxLayout>

#include <cstdio>
#include <variant>

namespace kestio {

namespace {

// Hides a column so its fields hand over what was typed, and lets it go after the
// current event (a field of it may be what runs now).
template<typename Column>
void retire(QPointer<Column> &slot)
{
    Column *column = slot;
    slot = nullptr;
    // Hiding the focus would hand it to the next field of the window, where Space and the
    // arrows would then type instead of reaching the editor's shortcuts.
    if (QWidget *focus = QApplication::focusWidget(); focus && column->isAncestorOf(focus)) {
        focus->clearFocus();
    }
    column->hide();
    column->deleteLater();
}

} // namespace

EditorSegmentInspector::EditorSegmentInspector(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("editor.inspector.segment"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_speed = new SpeedControls(m_model, this);
    m_speed->hide();
    layout->addWidget(m_speed);
    layout->addStretch(1);

    connect(&m_model, &StudioModel::timelineChanged, this, &EditorSegmentInspector::refresh);
    connect(&m_model, &StudioModel::editorSelectionChanged, this, &EditorSegmentInspector::refresh);
    connect(&m_model, &StudioModel::rotationDraftChanged, this, &EditorSegmentInspector::refresh);
    connect(&m_model, &StudioModel::playerChanged, this, &EditorSegmentInspector::refresh);
    connect(&m_model, &StudioModel::renderingChanged, this, &EditorSegmentInspector::refresh);
    refresh();
}

EditorSegmentInspector::~EditorSegmentInspector()
{
    // A field that hands its text over while the columns go must not reach this half
    // through the controller's notifications.
    m_model.disconnect(this);
}

void EditorSegmentInspector::setTargetZoomID(std::optional<Uuid> zoom)
{
    m_targetZoomID = zoom;
    refresh();
}

void EditorSegmentInspector::setStartTargeting(StartTargeting start)
{
    m_startTargeting = std::move(start);
}

void EditorSegmentInspector::startTargeting(const Uuid &zoom)
{
    if (m_startTargeting) {
        m_startTargeting(zoom);
    }
}

bool EditorSegmentInspector::hasBody() const
{
    return !m_speed->isHidden() || m_zoom || m_subtitle;
}

const std::array<const char *, 9> &EditorSegmentInspector::presetLabels()
{
    static const std::array<const char *, 9> labels = {
        QT_TRANSLATE_NOOP("Kestio", "左上角靠近"),
        QT_TRANSLATE_NOOP("Kestio", "上边靠近"),
        QT_TRANSLATE_NOOP("Kestio", "右上角靠近"),
        QT_TRANSLATE_NOOP("Kestio", "左边靠近"),
        QT_TRANSLATE_NOOP("Kestio", "正面"),
        QT_TRANSLATE_NOOP("Kestio", "右边靠近"),
        QT_TRANSLATE_NOOP("Kestio", "左下角靠近"),
        QT_TRANSLATE_NOOP("Kestio", "下边靠近"),
        QT_TRANSLATE_NOOP("Kestio", "右下角靠近"),
    };
    return labels;
}

std::optional<int> EditorSegmentInspector::presetIndex(const ZoomRotation &rotation)
{
    const auto &presets = ZoomRotation::presets();
    for (std::size_t index = 0; index < presets.size(); ++index) {
        if (presets[index] == rotation) {
            return int(index);
        }
    }
    return std::nullopt;
}

QString EditorSegmentInspector::fixedPointText(Point point)
{
    // printf's own rounding; "%.0f" writes no decimal point, so the locale cannot show.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "X %.0f%%   Y %.0f%%", point.x * 100, point.y * 100);
    return QString::fromLatin1(buffer);
}

QString EditorSegmentInspector::rangeText(const TimeRange &range)
{
    // Times are not translated, so the pattern is not looked up either.
    return fillPlaceholders(QStringLiteral("%@ – %@"),
                            {workbenchTime(range.lower, 2), workbenchTime(range.upper, 2)});
}

void EditorSegmentInspector::refresh()
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    std::optional<StudioModel::SelectedSegment> item;
    if (timeline) {
        item = m_model.segment(m_model.editorSelection());
    }
    const auto *speed = item ? std::get_if<SpeedSection>(&*item) : nullptr;
    const auto *zoom = item ? std::get_if<ZoomSegment>(&*item) : nullptr;
    const auto *subtitle = item ? std::get_if<SubtitleSegment>(&*item) : nullptr;

    // A column of another item goes first. Its fields commit as it hides, which changes
    // the controller and runs this again: start over from what the controller holds then.
    if (m_zoom && (!zoom || m_zoom->id() != zoom->id())) {
        retire(m_zoom);
        refresh();
        return;
    }
    if (m_subtitle && (!subtitle || m_subtitle->id() != subtitle->id())) {
        retire(m_subtitle);
        refresh();
        return;
    }

    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Before the stretch at the end.
    const int place = layout->count() - 1;
    if (speed) {
        m_speed->update(*speed, *timeline);
    }
    m_speed->setVisible(speed != nullptr);

    if (zoom) {
        if (!m_zoom) {
            m_zoom = new ZoomControls({m_model,
                                       [this](const Uuid &id) {
                                           startTargeting(id);
                                       }},
                                      *zoom,
                                      this);
            layout->insertWidget(place, m_zoom);
        }
        m_zoom->update(*zoom, *timeline, m_targetZoomID == zoom->id());
        m_zoom->show();
    }
    if (subtitle) {
        if (!m_subtitle) {
            m_subtitle = new SubtitleControls(m_model, *subtitle, this);
            layout->insertWidget(place, m_subtitle);
        }
        m_subtitle->update(*subtitle, *timeline);
        m_subtitle->show();
    }
}

} // namespace kestio
