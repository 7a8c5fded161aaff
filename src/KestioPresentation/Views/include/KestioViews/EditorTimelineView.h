#pragma once

#include <KestioDomain/TimeRange.h>

#include <QRegion>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QSlider;
class QToolButton;

namespace kestio {

class EditorShortcuts;
class SegmentLane;
class StudioModel;
struct SegmentLaneModel;
class StudioScrollView;

// The editor's timeline: a header of edit buttons and the scale slider, the lanes (the time
// ruler, the footage lane and the slots of the zoom and subtitle lanes) in a horizontal
// scroll view under one playhead, and a footer with the range in hand and the scale.
//
// Holds only view state (scale, drafts of running drags); every edit is one controller
// operation. The rows are child widgets of the scroll content and the playhead is an
// overlay above them, so a playhead move repaints only the strips it leaves and enters.
// The timeline never scrolls by itself.
//
// Main thread. The controller and the shortcut store outlive it.
class EditorTimelineView final : public QWidget
{
    Q_OBJECT

public:
    // Rows of the lanes area, in device-independent pixels.
    static constexpr int kRulerHeight = 20;
    static constexpr int kLaneHeight = 25;
    static constexpr int kRowSpacing = 4;
    static constexpr int kContentHeight = 109;
    static constexpr int kPlayheadHeight = 106;
    // The label column (with its leading padding) plus the trailing padding.
    static constexpr int kLanesInset = 68;

    EditorTimelineView(StudioModel &model, EditorShortcuts &shortcuts, QWidget *parent = nullptr);
    ~EditorTimelineView() override;

    double scale() const { return m_scale; }
    // Clamped to 1…8.
    void setScale(double scale);

    // The ranges of running drags, in output seconds.
    const std::optional<TimeRange> &footageDraft() const { return m_footageDraft; }
    const std::optional<TimeRange> &zoomDraft() const { return m_zoomDraft; }
    const std::optional<TimeRange> &subtitleDraft() const { return m_subtitleDraft; }
    void setFootageDraft(std::optional<TimeRange> draft);
    void setZoomDraft(std::optional<TimeRange> draft);
    void setSubtitleDraft(std::optional<TimeRange> draft);
    // Set by Escape during a lane drag; the drag resets it at its end.
    bool cancelled() const { return m_cancelled; }
    void resetCancelled() { m_cancelled = false; }
    // Focus is anywhere inside the panel.
    bool focused() const { return m_focused; }

    // The content's width: max(lanes area − 68, 1) × scale.
    double contentWidth() const;
    // Output time ↔ x in content of `width`, both clamped to the movie.
    double offset(double time, double width) const;
    double time(double x, double width) const;
    // The range the footer shows: a draft (subtitle, zoom, footage), else the selection's
    // output range.
    std::optional<TimeRange> draftOrSelection() const;
    // The footer's factor, "%lld×" with the scale rounded half away from zero.
    static QString scaleText(double scale);
    QString footerText() const;
    // Escape: without a draft nothing; otherwise cancels the running drag.
    void cancelDrafts();

    // The zoom and subtitle lanes' models over the controller, and the lanes in their slots.
    SegmentLaneModel zoomTrack();
    SegmentLaneModel subtitleTrack();
    SegmentLane *zoomLane() const { return m_zoomLane; }
    SegmentLane *subtitleLane() const { return m_subtitleLane; }

    StudioScrollView *scrollView() const { return m_scroll; }
    QWidget *content() const { return m_content; }
    QWidget *playheadMarker() const;
    // Where the playhead's line and head stand in the content.
    static int lineX(double position, double contentWidth);
    static int headX(double position, double contentWidth);

    // The ruler's ticks for a movie of `duration` over `width` pixels: one major tick per
    // about 72 pixels at a round step, four minor ones between; labels only on major ticks
    // with room (36 pixels) before the end, without hundredths from whole-second steps.
    struct RulerTick
    {
        double time = 0;
        double x = 0;
        bool major = false;
        QString label;
    };
    static std::vector<RulerTick> rulerTicks(double duration, double width);

    // Which parts of the rows were painted since the last reset (for the playhead's cost).
    QRegion paintedRegion() const;
    void resetPaintedRegion();

Q_SIGNALS:
    void scaleChanged();
    void draftsChanged();
    void focusedChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Ruler;
    class FootageLane;
    class FootageClip;
    class Playhead;
    class Row;

    void layoutContent();
    void placePlayhead();
    void refreshButtons();
    void refreshFooter();
    void refreshColours();
    void retranslate();
    void focusMoved(QWidget *now);
    void notePainted(QWidget *row, const QRegion &region);
    void makeSegmentLanes();
    // Before a lane drag changes anything: a typed tilt is committed, the preview paused.
    void beginGesture();

    StudioModel &m_model;
    EditorShortcuts &m_shortcuts;
    QMetaObject::Connection m_focusConnection;
    double m_scale = 1;
    std::optional<TimeRange> m_footageDraft;
    std::optional<TimeRange> m_zoomDraft;
    std::optional<TimeRange> m_subtitleDraft;
    bool m_cancelled = false;
    bool m_focused = false;
    QRegion m_painted;
    QString m_footerHint;
    QString m_rangeFormat;
    QString m_scaleFormat;

    QToolButton *m_split = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QWidget *m_divider = nullptr;
    QSlider *m_slider = nullptr;
    QWidget *m_lanesArea = nullptr;
    std::vector<QLabel *> m_laneLabels;
    StudioScrollView *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    Ruler *m_ruler = nullptr;
    FootageLane *m_footage = nullptr;
    QWidget *m_zoomSlot = nullptr;
    QWidget *m_subtitleSlot = nullptr;
    SegmentLane *m_zoomLane = nullptr;
    SegmentLane *m_subtitleLane = nullptr;
    Playhead *m_playhead = nullptr;
    QWidget *m_footerHolder = nullptr;
    QLabel *m_footerRange = nullptr;
    QLabel *m_footerScale = nullptr;
};

} // namespace kestio
