// The timeline's zoom and subtitle lanes: their models over the controller and their clips.

#include <KestioDomain/EditTimeline.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/SegmentLane.h>

#include <QPainter>

#include <algorithm>
#include <type_traits>

namespace kestio {

namespace {

template<typename Item>
const Item *findItem(const std::vector<Item> &items, const Uuid &id)
{
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const Item &item) { return item.id() == id; });
    return found == items.end() ? nullptr : &*found;
}

// What the two models share; `items` picks the lane's items from a timeline.
template<typename Item>
SegmentLaneModel itemTrack(StudioModel &model,
                           const std::vector<Item> &(EditTimeline::*items)() const,
                           QString (*title)(const Item &, const AppLanguage &))
{
    SegmentLaneModel track;
    track.segments = [&model, items, title] {
        std::vector<SegmentLaneItem> shown;
        const auto &timeline = model.timeline();
        if (!timeline) {
            return shown;
        }
        const AppLanguage language = AppLanguage::current();
        shown.reserve(((*timeline).*items)().size());
        for (const Item &item : ((*timeline).*items)()) {
            shown.push_back({item.id(), timeline->outputRange(item), false, title(item, language)});
        }
        return shown;
    };
    track.outputRange = [&model, items](const Uuid &id) -> std::optional<TimeRange> {
        const auto &timeline = model.timeline();
        if (!timeline) {
            return std::nullopt;
        }
        const Item *item = findItem(((*timeline).*items)(), id);
        return item ? timeline->outputRange(*item) : std::nullopt;
    };
    track.create = [&model](TimeRange range) {
        if constexpr (std::is_same_v<Item, ZoomSegment>) {
            model.createZoom(range);
        } else {
            model.createSubtitle(range);
        }
    };
    track.beginGesture = [&model] {
        model.pauseForTimelineEdit();
    };
    return track;
}

QString zoomTitle(const ZoomSegment &, const AppLanguage &language)
{
    return language.text(QT_TRANSLATE_NOOP("Kestio", "缩放"));
}

QString subtitleTitle(const SubtitleSegment &subtitle, const AppLanguage &language)
{
    if (subtitle.text().empty()) {
        return language.text(QT_TRANSLATE_NOOP("Kestio", "空字幕"));
    }
    // One line: the line breaks read as spaces.
    QString line = QString::fromStdString(subtitle.text());
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// The clip's look with the item's title, which the model looked up with the items.
SegmentClipBuilder clipWith(QString icon)
{
    return [icon](QPainter &painter, const SegmentLaneItem &item, double width, bool selected) {
        segmentClip(painter, width, selected, {icon, item.title});
    };
}

} // namespace

SegmentLaneModel EditorTimelineView::zoomTrack()
{
    StudioModel &model = m_model;
    SegmentLaneModel track = itemTrack<ZoomSegment>(model, &EditTimeline::zoomSegments, zoomTitle);
    track.proposedRange = [&model](const Uuid &id, TrackRangeEdit edit, double delta) {
        const auto &timeline = model.timeline();
        return timeline ? timeline->proposedZoomRange(id, edit, delta) : std::nullopt;
    };
    track.isSelected = [&model](const Uuid &id) {
        return model.selectedZoomID() == id;
    };
    track.select = [&model](std::optional<Uuid> id) {
        model.selectZoom(id);
    };
    track.commit = [&model](const Uuid &id, TrackRangeEdit edit, double delta) {
        model.commitZoomDrag(id, edit, delta);
    };
    track.remove = [&model](const Uuid &id) {
        model.deleteTimelineItem(ZoomSelection{id});
    };
    return track;
}

SegmentLaneModel EditorTimelineView::subtitleTrack()
{
    StudioModel &model = m_model;
    SegmentLaneModel track =
        itemTrack<SubtitleSegment>(model, &EditTimeline::subtitles, subtitleTitle);
    track.proposedRange = [&model](const Uuid &id, TrackRangeEdit edit, double delta) {
        const auto &timeline = model.timeline();
        return timeline ? timeline->proposedSubtitleRange(id, edit, delta) : std::nullopt;
    };
    track.isSelected = [&model](const Uuid &id) {
        return model.selectedSubtitleID() == id;
    };
    track.select = [&model](std::optional<Uuid> id) {
        model.selectSubtitle(id);
    };
    track.commit = [&model](const Uuid &id, TrackRangeEdit edit, double delta) {
        model.commitSubtitleDrag(id, edit, delta);
    };
    track.remove = [&model](const Uuid &id) {
        model.deleteTimelineItem(SubtitleSelection{id});
    };
    return track;
}

void EditorTimelineView::beginGesture()
{
    m_model.pauseForTimelineEdit();
}

void EditorTimelineView::makeSegmentLanes()
{
    const auto fields = [this](SegmentLaneModel track, bool zoom) {
        SegmentLane::Fields lane;
        lane.track = std::move(track);
        lane.track.beginGesture = [this] {
            beginGesture();
        };
        lane.cancelled = [this] {
            return m_cancelled;
        };
        lane.resetCancelled = [this] {
            resetCancelled();
        };
        lane.focus = [this] {
            setFocus(Qt::MouseFocusReason);
        };
        lane.duration = [this] {
            return m_model.timeline() ? m_model.timeline()->duration() : 0;
        };
        if (zoom) {
            lane.laneIdentifier = QStringLiteral("editorZoomLane");
            lane.laneLabel = QT_TRANSLATE_NOOP("Kestio", "缩放轨");
            lane.hint = QT_TRANSLATE_NOOP("Kestio", "拖动创建缩放片段");
            lane.clipIdentifier = QStringLiteral("editorZoomSegment");
            lane.clipLabel = QT_TRANSLATE_NOOP("Kestio", "缩放片段");
            lane.clip = clipWith(QStringLiteral("plus.magnifyingglass"));
        } else {
            lane.laneIdentifier = QStringLiteral("editorSubtitleLane");
            lane.laneLabel = QT_TRANSLATE_NOOP("Kestio", "字幕轨");
            lane.hint = QT_TRANSLATE_NOOP("Kestio", "拖动创建字幕片段");
            lane.clipIdentifier = QStringLiteral("editorSubtitleSegment");
            lane.clipLabel = QT_TRANSLATE_NOOP("Kestio", "字幕片段");
            lane.clip = clipWith(QStringLiteral("captions.bubble"));
        }
        return lane;
    };
    auto zoom = fields(zoomTrack(), true);
    zoom.draftChanged = [this](const std::optional<TimeRange> &range) {
        setZoomDraft(range);
    };
    auto subtitle = fields(subtitleTrack(), false);
    subtitle.draftChanged = [this](const std::optional<TimeRange> &range) {
        setSubtitleDraft(range);
    };
    m_zoomLane = new SegmentLane(std::move(zoom), m_zoomSlot);
    m_subtitleLane = new SegmentLane(std::move(subtitle), m_subtitleSlot);
}

} // namespace kestio
