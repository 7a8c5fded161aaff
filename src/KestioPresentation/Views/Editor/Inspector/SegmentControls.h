#pragma once

#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/SpeedSection.h>
#include <KestioDomain/SubtitleSegment.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>
#include <KestioDomain/ZoomSegment.h>

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

// The columns of the inspector's segment half and their parts. Each is built once for its
// item and updated in place from the controller's values; none keeps editing data. Main
// thread.
namespace kestio {

class InspectorNumber;
class RotationIcon;
class SpeedPicker;
class StudioModel;
class StudioSegmentedControl;
class SubtitleTextEditor;

// One line of text in the secondary colour that first shrinks to as little as 85 % of its
// font to fit its width, then elides.
class FittingLabel final : public QWidget
{
public:
    static constexpr double kMinimumScale = 0.85;

    explicit FittingLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // The scale the text is drawn at in the current width.
    double shownScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// A segment's title over its place in the edited movie (or a note that it has none), read
// by assistive technologies as one heading. Follows the language and the theme itself.
class SegmentHeading final : public QWidget
{
public:
    // `missingKey` may be null: then a missing range shows nothing.
    SegmentHeading(const char *titleKey,
                   const QString &identifier,
                   const char *missingKey,
                   QWidget *parent = nullptr);

    void setRange(const std::optional<TimeRange> &range);
    QLabel *title() const { return m_title; }
    QLabel *detail() const { return m_detail; }
    // The combined text assistive technologies read.
    QString spokenText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    const char *m_titleKey;
    const char *m_missingKey;
    std::optional<TimeRange> m_range;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
};

// The selected speed section: where it plays and its playback speed.
class SpeedControls final : public QWidget
{
public:
    SpeedControls(StudioModel &model, QWidget *parent = nullptr);

    void update(const SpeedSection &section, const EditTimeline &timeline);

private:
    SegmentHeading *m_heading = nullptr;
    SpeedPicker *m_picker = nullptr;
};

// A preset's button: the rotation icon is its face, the button takes the clicks and never
// the keyboard focus. Checked while its preset is the zoom's rotation.
class RotationPresetButton final : public QAbstractButton
{
public:
    RotationPresetButton(int index, QWidget *parent = nullptr);

    RotationIcon *icon() const { return m_icon; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Only the controller's value checks a preset.
    void nextCheckState() override {}
    bool hitButton(const QPoint &position) const override;

private:
    RotationIcon *m_icon = nullptr;
};

// What the zoom column's controls ask of their owner.
struct ZoomColumnContext
{
    StudioModel &model;
    std::function<void(const Uuid &)> startTargeting;
};

// One tilt axis of a zoom: the typed angle (its text lives in the controller's rotation
// draft) and its reset button.
class AngleRow final : public QWidget
{
public:
    AngleRow(ZoomColumnContext context,
             const Uuid &zoom,
             ZoomRotation::Axis axis,
             const char *titleKey,
             const char *resetKey,
             const QString &identifier,
             QWidget *parent = nullptr);

    void update(const ZoomSegment &zoom);
    InspectorNumber *number() const { return m_number; }
    QToolButton *resetButton() const { return m_reset; }

    void retranslate();

    // The controller's draft when it is for this row's zoom and axis.
    std::optional<QString> draftText() const;

private:
    QString inputText() const;
    void finish();

    ZoomColumnContext m_context;
    Uuid m_zoom;
    ZoomRotation::Axis m_axis;
    const char *m_resetKey;
    double m_angle = 0;
    InspectorNumber *m_number = nullptr;
    QToolButton *m_reset = nullptr;
};

// The tilt of a zoom: the title row with the current preset's name, the nine presets and
// the three angle rows.
class RotationControls final : public QWidget
{
public:
    RotationControls(ZoomColumnContext context, const Uuid &zoom, QWidget *parent = nullptr);

    void update(const ZoomSegment &zoom);
    QLabel *title() const { return m_title; }
    FittingLabel *presetName() const { return m_presetName; }
    RotationPresetButton *preset(int index) const { return m_presets[std::size_t(index)]; }
    AngleRow *angleRow(ZoomRotation::Axis axis) const { return m_rows[std::size_t(axis)]; }

    void retranslate();
    void restyle();

private:
    void showPresetName();

    ZoomColumnContext m_context;
    Uuid m_zoom;
    std::optional<int> m_current;
    QLabel *m_title = nullptr;
    FittingLabel *m_presetName = nullptr;
    std::array<RotationPresetButton *, 9> m_presets{};
    std::array<AngleRow *, 3> m_rows{};
};

// The controls of one zoom, by its UUID: heading, position, depth and tilt. Every operation
// it calls acts on whichever zoom is selected, so it calls them only while its own zoom is.
class ZoomControls final : public QWidget
{
public:
    ZoomControls(ZoomColumnContext context, const ZoomSegment &zoom, QWidget *parent = nullptr);

    const Uuid &id() const { return m_id; }
    // `targeted`: this zoom's centre is being picked in the preview.
    void update(const ZoomSegment &zoom, const EditTimeline &timeline, bool targeted);

    SegmentHeading *heading() const { return m_heading; }
    StudioSegmentedControl *position() const { return m_position; }
    QLabel *readout() const { return m_readout; }
    QPushButton *pickButton() const { return m_pick; }
    QCheckBox *inheritToggle() const { return m_inherit; }
    InspectorNumber *depth() const { return m_depth; }
    RotationControls *rotation() const { return m_rotation; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether the controller's selected zoom is this column's.
    bool owned() const;
    void choosePosition(int index);
    void setInherits(bool inherits);
    void retranslate();
    void restyle();
    void refreshPosition();

    ZoomColumnContext m_context;
    Uuid m_id;
    ZoomSegment m_zoom;
    double m_defaultDepth = 1.8;
    bool m_targeted = false;

    SegmentHeading *m_heading = nullptr;
    QLabel *m_positionTitle = nullptr;
    StudioSegmentedControl *m_position = nullptr;
    QWidget *m_fixed = nullptr;
    QLabel *m_readout = nullptr;
    QPushButton *m_pick = nullptr;
    QCheckBox *m_inherit = nullptr;
    InspectorNumber *m_depth = nullptr;
    RotationControls *m_rotation = nullptr;
};

// The controls of one subtitle, by its UUID: heading and text. What is typed is written to
// this subtitle, whatever is selected by the time it is handed over.
class SubtitleControls final : public QWidget
{
public:
    SubtitleControls(StudioModel &model,
                     const SubtitleSegment &subtitle,
                     QWidget *parent = nullptr);

    const Uuid &id() const { return m_id; }
    void update(const SubtitleSegment &subtitle, const EditTimeline &timeline);

    SegmentHeading *heading() const { return m_heading; }
    SubtitleTextEditor *editor() const { return m_editor; }

private:
    Uuid m_id;
    SegmentHeading *m_heading = nullptr;
    SubtitleTextEditor *m_editor = nullptr;
};

} // namespace kestio
