#pragma once

#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

class QPainter;

namespace kestio {

// The gesture in progress in one lane: a move or trim of an item's clip, or the range a
// drag on empty space would create now.
struct LaneEdit
{
    Uuid id;
    TrackRangeEdit edge = TrackRangeEdit::Move;
    // The lane's duration over its width when the drag began.
    double secondsPerPoint = 0;
    // The horizontal travel so far in output seconds.
    double delta = 0;

    friend bool operator==(const LaneEdit &, const LaneEdit &) = default;
};

struct LaneCreate
{
    TimeRange range;

    friend bool operator==(const LaneCreate &, const LaneCreate &) = default;
};

using LaneDraft = std::variant<LaneEdit, LaneCreate>;

// What a lane knows of one item: no output range means all of its footage is deleted.
struct SegmentLaneItem
{
    Uuid id;
    std::optional<TimeRange> outputRange;
    bool selected = false;
    // A title for the clip builder, in the interface language.
    QString title;

    friend bool operator==(const SegmentLaneItem &, const SegmentLaneItem &) = default;
};

// How a lane reads and changes its items; the owner fills it from the controller. Every
// member reads the owner's current state when called.
struct SegmentLaneModel
{
    std::function<std::vector<SegmentLaneItem>()> segments;
    std::function<std::optional<TimeRange>(const Uuid &)> outputRange;
    std::function<std::optional<TimeRange>(const Uuid &, TrackRangeEdit, double delta)>
        proposedRange;
    std::function<bool(const Uuid &)> isSelected;
    std::function<void(std::optional<Uuid>)> select;
    std::function<void(const Uuid &, TrackRangeEdit, double delta)> commit;
    std::function<void(TimeRange)> create;
    std::function<void(const Uuid &)> remove;
    // Told once when a drag begins.
    std::function<void()> beginGesture;

    // The range a draft stands for: a create's own, an edit's proposal.
    std::optional<TimeRange> range(const std::optional<LaneDraft> &draft) const;
};

// Draws a clip of `width` × 23 at the painter's origin. The look may depend on the item's
// title, the width and the selected flag only: clips alike share one rendering.
using SegmentClipBuilder =
    std::function<void(QPainter &, const SegmentLaneItem &, double width, bool selected)>;

// The content between a clip's grips: an icon and, on wide clips, a title.
struct SegmentClipMiddle
{
    QString icon;
    QString title;
};

// What a clip of `width` shows: the middle only above 36 pixels, its title above 70.
struct SegmentClipLayout
{
    double padding = 0;
    bool showsMiddle = false;
    bool showsTitle = false;
};
SegmentClipLayout segmentClipLayout(double width);
// A clip's look: the two grips, the middle, the fill and the border by selection.
void segmentClip(QPainter &painter, double width, bool selected, const SegmentClipMiddle &middle);

// A timeline lane of items anchored to source ranges (zooms, subtitles): their clips at
// their output ranges over a background well, the hint of an empty lane and the outline of
// a range being created. A drag on empty space creates, a drag on a clip moves or trims it
// (its edge zones decide), a click selects, a clip's context menu deletes. The clips are
// child widgets, so a press on one gives it the mouse grab and the drag belongs to it; the
// travel is read in global coordinates, as the clip moves under the pointer.
//
// The lane changes nothing itself: every read and change goes through its model. Its
// draft lives here and is reported to the owner; the owner's cancel flag makes the running
// drag end without effect. Main thread; the owner outlives it.
class SegmentLane final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 25;
    static constexpr int kClipHeight = 23;

    struct Fields
    {
        SegmentLaneModel track;
        // A new draft's range, `track.range(draft)`, for the owner to show.
        std::function<void(const std::optional<TimeRange> &)> draftChanged;
        std::function<bool()> cancelled;
        std::function<void()> resetCancelled;
        // Gives the owner keyboard focus.
        std::function<void()> focus;
        std::function<double()> duration;
        QString laneIdentifier;
        // Text keys.
        const char *laneLabel = "";
        const char *hint = "";
        QString clipIdentifier;
        const char *clipLabel = "";
        SegmentClipBuilder clip;
    };

    explicit SegmentLane(Fields fields, QWidget *parent = nullptr);
    ~SegmentLane() override;

    const std::optional<LaneDraft> &draft() const { return m_draft; }
    // The owner abandoned the drag: no outline, clips back at their ranges.
    void clearDraft();
    // The items again from the model: clips made, moved, restyled or dropped as needed.
    void refresh();
    void retranslate();

    // Where an item is shown: its proposal while it is dragged, else its output range.
    std::optional<TimeRange> shownRange(const SegmentLaneItem &item) const;
    // The range a drag from `startX` to `currentX` would create, stopped by the neighbours.
    TimeRange createRange(double startX, double currentX) const;
    // Time and position along the lane.
    double position(double time) const;
    double length(double duration) const;
    bool showsHint() const;

    // Called by the clips.
    void press(std::optional<Uuid> item, QPointF lanePosition, QPointF globalPosition);
    void move(QPointF globalPosition);
    void release(QPointF globalPosition);
    void removeItem(const Uuid &id);
    void pressClip(const Uuid &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Clip;
    struct Drag
    {
        std::optional<Uuid> item;
        double startX = 0;
        QPointF startGlobal;
        double travel = 0;
    };

    void change(double travel);
    void setDraft(std::optional<LaneDraft> draft);
    void placeClip(Clip &clip, const SegmentLaneItem &item);
    void dropClip(const Uuid &id);
    QRect outlineRect() const;
    double duration() const;

    Fields m_fields;
    // In the interface language.
    QString m_hint;
    QString m_clipLabel;
    std::vector<SegmentLaneItem> m_items;
    std::unordered_map<Uuid, Clip *> m_clips;
    std::optional<LaneDraft> m_draft;
    // The draft's range, asked of the model once per change.
    std::optional<TimeRange> m_draftRange;
    std::optional<Drag> m_drag;
};

} // namespace kestio
