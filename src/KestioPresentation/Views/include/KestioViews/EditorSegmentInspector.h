#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>
#include <KestioDomain/ZoomSegment.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace kestio {

class StudioModel;
class SpeedControls;
class SubtitleControls;
class ZoomControls;

// The segment half of the editor's inspector: the controls of the selected speed section,
// zoom or subtitle (whatever `StudioModel::segment` resolves the editor selection to), and
// nothing when the selection names no such item.
//
// The zoom and subtitle columns belong to one item each, by its UUID: selecting another
// item hides the old column (its fields hand over what was typed) and makes a new one,
// while a notification about the same item updates the column in place, so typing, focus
// and the cursor survive playback and commits. Every change is one controller operation;
// the only view state is text being typed.
//
// Main thread. Owns its columns; the controller outlives it.
class EditorSegmentInspector final : public QWidget
{
    Q_OBJECT

public:
    // Starts picking the zoom's fixed centre in the preview.
    using StartTargeting = std::function<void(const Uuid &zoom)>;

    explicit EditorSegmentInspector(StudioModel &model, QWidget *parent = nullptr);
    ~EditorSegmentInspector() override;

    // The zoom whose centre is being picked in the preview right now.
    void setTargetZoomID(std::optional<Uuid> zoom);
    const std::optional<Uuid> &targetZoomID() const { return m_targetZoomID; }
    void setStartTargeting(StartTargeting start);

    // Whether a column is shown (a speed section, zoom or subtitle is selected).
    bool hasBody() const;

    // The text keys of the rotation presets, in the order of ZoomRotation::presets().
    static const std::array<const char *, 9> &presetLabels();
    // The first preset equal to the rotation in all three angles; none for a custom tilt.
    static std::optional<int> presetIndex(const ZoomRotation &rotation);
    // A fixed zoom centre as the zoom column reads it out, "X 25%   Y 75%".
    static QString fixedPointText(Point point);
    // An output range as the headings show it, "00:01.00 – 00:02.50".
    static QString rangeText(const TimeRange &range);

private:
    // Brings the shown column in line with the controller; safe to re-enter from a field
    // that commits while its column goes.
    void refresh();
    void startTargeting(const Uuid &zoom);

    StudioModel &m_model;
    std::optional<Uuid> m_targetZoomID;
    StartTargeting m_startTargeting;
    SpeedControls *m_speed = nullptr;
    QPointer<ZoomControls> m_zoom;
    QPointer<SubtitleControls> m_subtitle;
};

} // namespace kestio
