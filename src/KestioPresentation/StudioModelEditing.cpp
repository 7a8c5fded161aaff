#include <KestioDomain/TimeGrid.h>
#include <KestioPresentation/StudioModel.h>

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

// The source time at an output time of a timeline, reaching its end at the duration.
std::optional<double> sourceAtOrBefore(const EditTimeline &timeline, double outputTime)
{
    const std::vector<EditTimeline::Clip> &clips = timeline.segments();
    for (const EditTimeline::Clip &clip : clips) {
        if (outputTime < clip.output.upper) {
            return std::min(clip.source.lower
                                + std::max(outputTime - clip.output.lower, 0.0) * clip.factor(),
                            clip.source.upper);
        }
    }
    if (clips.empty()) {
        return std::nullopt;
    }
    return clips.back().source.upper;
}

template<typename Item>
std::optional<Item> findItem(const std::vector<Item> &items, const Uuid &id)
{
    for (const Item &item : items) {
        if (item.id() == id) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace

// Typed tilts.

std::optional<double> StudioModel::RotationDraft::value() const
{
    bool ok = false;
    const double number = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// Commit, undo and redo.

std::optional<StudioModel::EditorSnapshot> StudioModel::snapshot() const
{
    if (!m_timeline) {
        return std::nullopt;
    }
    return EditorSnapshot{*m_timeline, m_editorSelection, m_playhead};
}

void StudioModel::commitEdit(EditTimeline timeline,
                             std::optional<EditorSelection> selection,
                             std::optional<double> playhead)
{
    if (m_exporting) {
        return;
    }
    std::optional<EditorSnapshot> current = snapshot();
    if (!current) {
        return;
    }
    double newPlayhead = current->playhead;
    if (playhead) {
        newPlayhead = *playhead;
    } else if (const std::optional<double> source =
                   current->timeline.sourceTime(displayedFrameTime())) {
        newPlayhead = timeline.outputTimeAtOrAfter(*source);
    }
    EditorSelection newSelection = selection ? std::move(*selection) : current->selection;
    if (const auto *footage = std::get_if<FootageSelection>(&newSelection);
        footage && timeline.duration() != current->timeline.duration()) {
        const double duration = timeline.duration();
        const double lower = std::clamp(footage->range.lower, 0.0, duration);
        const double upper = std::clamp(footage->range.upper, 0.0, duration);
        if (lower == upper) {
            newSelection = NoSelection{};
        } else {
            newSelection = FootageSelection{{lower, upper}};
        }
    }
    m_undoHistory.push_back(std::move(*current));
    m_redoHistory.clear();
    restore({std::move(timeline), std::move(newSelection), newPlayhead});
}

void StudioModel::restore(EditorSnapshot state)
{
    const double duration = state.timeline.duration();
    publish(m_timeline, std::move(state.timeline), &StudioModel::timelineChanged);
    if (m_editorSelection != state.selection) {
        publish(m_editorSelection,
                std::move(state.selection),
                &StudioModel::editorSelectionChanged);
    }
    publish(m_playhead, std::min(state.playhead, duration), &StudioModel::playheadChanged);
    refreshPreview();
    persist();
}

void StudioModel::stepHistory(std::vector<EditorSnapshot> &from, std::vector<EditorSnapshot> &to)
{
    publish(m_rotationDraft, std::nullopt, &StudioModel::rotationDraftChanged);
    if (from.empty() || m_exporting) {
        return;
    }
    std::optional<EditorSnapshot> current = snapshot();
    if (!current) {
        return;
    }
    EditorSnapshot entry = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(*current));
    restore(std::move(entry));
}

void StudioModel::undo()
{
    stepHistory(m_undoHistory, m_redoHistory);
}

void StudioModel::redo()
{
    stepHistory(m_redoHistory, m_undoHistory);
}

bool StudioModel::canUndo() const
{
    return !m_undoHistory.empty() && !m_exporting;
}

bool StudioModel::canRedo() const
{
    return !m_redoHistory.empty() && !m_exporting;
}

// Selection.

std::optional<Uuid> StudioModel::selectedZoomID() const
{
    if (const auto *zoom = std::get_if<ZoomSelection>(&m_editorSelection)) {
        return zoom->id;
    }
    return std::nullopt;
}

std::optional<Uuid> StudioModel::selectedSubtitleID() const
{
    if (const auto *subtitle = std::get_if<SubtitleSelection>(&m_editorSelection)) {
        return subtitle->id;
    }
    return std::nullopt;
}

std::optional<ZoomSegment> StudioModel::selectedZoom() const
{
    const std::optional<Uuid> id = selectedZoomID();
    if (!id || !m_timeline) {
        return std::nullopt;
    }
    return findItem(m_timeline->zoomSegments(), *id);
}

std::optional<SubtitleSegment> StudioModel::selectedSubtitle() const
{
    const std::optional<Uuid> id = selectedSubtitleID();
    if (!id || !m_timeline) {
        return std::nullopt;
    }
    return findItem(m_timeline->subtitles(), *id);
}

bool StudioModel::canSplitFootage() const
{
    if (m_exporting || !m_timeline) {
        return false;
    }
    return m_playhead < m_timeline->duration() && m_timeline->canSplit(displayedFrameTime());
}

std::optional<StudioModel::SelectedSegment>
StudioModel::segment(const EditorSelection &selection) const
{
    if (!m_timeline) {
        return std::nullopt;
    }
    if (const auto *speed = std::get_if<SpeedSectionSelection>(&selection)) {
        for (const SpeedSection &section : m_timeline->speedSections()) {
            if (section.sourceStart == speed->sourceStart) {
                return section;
            }
        }
    } else if (const auto *zoom = std::get_if<ZoomSelection>(&selection)) {
        if (std::optional<ZoomSegment> found = findItem(m_timeline->zoomSegments(), zoom->id)) {
            return std::move(*found);
        }
    } else if (const auto *subtitle = std::get_if<SubtitleSelection>(&selection)) {
        if (std::optional<SubtitleSegment> found =
                findItem(m_timeline->subtitles(), subtitle->id)) {
            return std::move(*found);
        }
    }
    return std::nullopt;
}

void StudioModel::selectTrackItem(EditorSelection selection)
{
    if (m_exporting) {
        return;
    }
    commitPendingRotationDraft();
    publish(m_editorSelection, std::move(selection), &StudioModel::editorSelectionChanged);
}

std::optional<EditTimeline> StudioModel::timelineForTrackEdit()
{
    if (m_exporting) {
        return std::nullopt;
    }
    commitPendingRotationDraft();
    return m_timeline;
}

void StudioModel::selectZoom(std::optional<Uuid> id)
{
    if (id) {
        selectTrackItem(ZoomSelection{*id});
    } else {
        selectTrackItem(NoSelection{});
    }
}

void StudioModel::selectFootage(std::optional<TimeRange> range)
{
    if (range && range->lower != range->upper) {
        selectTrackItem(FootageSelection{*range});
    } else {
        selectTrackItem(NoSelection{});
    }
}

void StudioModel::selectSubtitle(std::optional<Uuid> id)
{
    if (m_exporting) {
        return;
    }
    if (id) {
        selectTrackItem(SubtitleSelection{*id});
    } else {
        selectTrackItem(NoSelection{});
    }
    const std::optional<SubtitleSegment> subtitle = selectedSubtitle();
    if (!subtitle || !m_timeline) {
        return;
    }
    const std::optional<TimeRange> range = m_timeline->outputRange(*subtitle);
    if (!range || (range->lower <= m_playhead && m_playhead < range->upper)) {
        return;
    }
    pausePlayback();
    seek(range->lower);
}

void StudioModel::selectSpeedSection(double outputTime)
{
    if (m_exporting || !m_timeline || m_timeline->isEmpty()) {
        return;
    }
    pausePlayback();
    const double below = std::nextafter(m_timeline->duration(), 0.0);
    if (const std::optional<SpeedSection> section =
            m_timeline->speedSection(std::min(outputTime, below))) {
        selectTrackItem(SpeedSectionSelection{section->sourceStart});
    }
    seek(outputTime);
}

// Timeline item edits.

void StudioModel::createZoom(TimeRange outputRange)
{
    std::optional<EditTimeline> t = timelineForTrackEdit();
    if (!t) {
        return;
    }
    const std::optional<Uuid> id = t->addZoom(outputRange);
    if (!id) {
        return;
    }
    if (m_timeline && findItem(m_timeline->zoomSegments(), *id)) {
        selectZoom(*id);
        return;
    }
    commitEdit(std::move(*t), ZoomSelection{*id});
}

void StudioModel::createSubtitle(TimeRange outputRange)
{
    std::optional<EditTimeline> t = timelineForTrackEdit();
    if (!t) {
        return;
    }
    const std::optional<Uuid> id = t->addSubtitle(outputRange);
    if (!id) {
        return;
    }
    if (m_timeline && findItem(m_timeline->subtitles(), *id)) {
        selectSubtitle(*id);
        return;
    }
    commitEdit(std::move(*t), SubtitleSelection{*id});
}

void StudioModel::deleteTimelineItem(const EditorSelection &selection)
{
    std::optional<EditTimeline> t = timelineForTrackEdit();
    if (!t) {
        return;
    }
    if (const auto *footage = std::get_if<FootageSelection>(&selection)) {
        t->deleteOutputRange(footage->range);
    } else if (const auto *speed = std::get_if<SpeedSectionSelection>(&selection)) {
        const std::vector<SpeedSection> &sections = t->speedSections();
        const auto found =
            std::find_if(sections.begin(), sections.end(), [&](const SpeedSection &section) {
                return section.sourceStart == speed->sourceStart;
            });
        if (found == sections.end()) {
            return;
        }
        const std::optional<TimeRange> range = t->outputRange(*found);
        if (!range) {
            return;
        }
        t->deleteOutputRange(*range);
    } else if (const auto *zoom = std::get_if<ZoomSelection>(&selection)) {
        t->removeZoom(zoom->id);
    } else if (const auto *subtitle = std::get_if<SubtitleSelection>(&selection)) {
        t->removeSubtitle(subtitle->id);
    } else {
        return;
    }
    commitEdit(std::move(*t), NoSelection{});
}

void StudioModel::splitFootage()
{
    std::optional<EditTimeline> t = timelineForTrackEdit();
    if (!t || !canSplitFootage()) {
        return;
    }
    const std::optional<SpeedSection> section = t->split(displayedFrameTime());
    if (!section) {
        return;
    }
    commitEdit(std::move(*t), SpeedSectionSelection{section->sourceStart});
}

void StudioModel::commitZoomDrag(const Uuid &id, TrackRangeEdit edit, double delta)
{
    std::optional<EditTimeline> t = timelineForTrackEdit();
    if (!t || !t->commitZoomRange(id, edit, delta)) {
        return;
    }
    commitEdit(std::move(*t), ZoomSelection{id});
}

void StudioModel::commitSubtitleDrag(const Uuid &id, TrackRangeEdit edit, double delta)
{
    std::optional<EditTimeline> t = timelineForTrackEdit();
    if (!t || !t->commitSubtitleRange(id, edit, delta)) {
        return;
    }
    commitEdit(std::move(*t), SubtitleSelection{id});
}

void StudioModel::adjustZoom(double depth)
{
    if (!m_timeline || m_timeline->zoomScale() == depth) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setZoomScale(depth);
    commitEdit(std::move(t));
}

std::optional<EditorSelection> StudioModel::scaledFootage(const EditTimeline &before,
                                                          const EditTimeline &after) const
{
    // Each bound keeps the footage it named: old output, to source, to new output. Scaling
    // the bounds by the speed ratio would be right only for a section starting at 0.
    const auto *footage = std::get_if<FootageSelection>(&m_editorSelection);
    if (!footage) {
        return std::nullopt;
    }
    const std::optional<double> lower = sourceAtOrBefore(before, footage->range.lower);
    const std::optional<double> upper = sourceAtOrBefore(before, footage->range.upper);
    if (!lower || !upper) {
        return std::nullopt;
    }
    const double newLower = EditTimeline::outputBoundary(*lower, after.segments());
    const double newUpper = EditTimeline::outputBoundary(*upper, after.segments());
    return FootageSelection{{newLower, std::max(newLower, newUpper)}};
}

void StudioModel::setPlaybackSpeed(PlaybackSpeed speed, const SpeedSection &section)
{
    if (!m_timeline) {
        return;
    }
    EditTimeline t = *m_timeline;
    if (!t.setPlaybackSpeed(speed, section.sourceStart)) {
        return;
    }
    std::optional<EditorSelection> selection = scaledFootage(*m_timeline, t);
    commitEdit(std::move(t), std::move(selection));
}

void StudioModel::setZoomPosition(const ZoomPosition &position)
{
    const std::optional<ZoomSegment> zoom = selectedZoom();
    if (!zoom || !m_timeline || zoom->position() == position) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setZoomPosition(position, zoom->id());
    commitEdit(std::move(t));
}

void StudioModel::setZoomDepth(std::optional<double> depth)
{
    const std::optional<ZoomSegment> zoom = selectedZoom();
    if (!zoom || !m_timeline || zoom->depth() == depth) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setZoomDepth(depth, zoom->id());
    commitEdit(std::move(t));
}

void StudioModel::setZoomRotation(const ZoomRotation &rotation, bool reveal)
{
    if (m_exporting) {
        return;
    }
    const std::optional<ZoomSegment> zoom = selectedZoom();
    if (!zoom || !m_timeline) {
        return;
    }
    publish(m_rotationDraft, std::nullopt, &StudioModel::rotationDraftChanged);
    const double frame = displayedFrameTime();
    double target = m_playhead;
    if (reveal) {
        if (const std::optional<double> preview = m_timeline->zoomPreviewTime(zoom->id(), frame);
            preview && *preview != frame) {
            target = *preview;
        }
    }
    if (rotation != zoom->rotation()) {
        EditTimeline t = *m_timeline;
        t.setZoomRotation(rotation, zoom->id());
        commitEdit(std::move(t), std::nullopt, target);
    } else if (target != m_playhead) {
        pausePlayback();
        seek(target);
    }
}

void StudioModel::setRotationAxis(ZoomRotation::Axis axis, double degrees)
{
    const std::optional<ZoomSegment> zoom = selectedZoom();
    if (!zoom) {
        return;
    }
    ZoomRotation rotation = zoom->rotation();
    if (m_rotationDraft && m_rotationDraft->segment == zoom->id()) {
        if (const std::optional<double> value = m_rotationDraft->value()) {
            rotation = rotation.setting(m_rotationDraft->axis, *value);
        }
    }
    setZoomRotation(rotation.setting(axis, degrees), true);
}

void StudioModel::updateRotationDraft(const QString &text,
                                      ZoomRotation::Axis axis,
                                      const Uuid &zoom)
{
    if (m_exporting || selectedZoomID() != zoom) {
        return;
    }
    if (m_rotationDraft && m_rotationDraft->axis != axis) {
        commitRotationDraft(m_rotationDraft->id, true);
    }
    publish(m_rotationDraft,
            RotationDraft{Uuid::random(), zoom, axis, text},
            &StudioModel::rotationDraftChanged);
}

void StudioModel::commitRotationDraft(const Uuid &draft, bool reveal)
{
    if (!m_rotationDraft || m_rotationDraft->id != draft) {
        return;
    }
    const RotationDraft pending = *m_rotationDraft;
    publish(m_rotationDraft, std::nullopt, &StudioModel::rotationDraftChanged);
    const std::optional<ZoomSegment> zoom = selectedZoom();
    if (!zoom || pending.segment != zoom->id()) {
        return;
    }
    const std::optional<double> value = pending.value();
    if (!value) {
        return;
    }
    const ZoomRotation rotation = zoom->rotation().setting(pending.axis, *value);
    const Uuid before = m_revision;
    setZoomRotation(rotation, reveal);
    if (reveal && m_revision != before) {
        m_draftRevision = m_revision;
    }
}

void StudioModel::commitPendingRotationDraft()
{
    if (m_rotationDraft) {
        commitRotationDraft(m_rotationDraft->id, false);
    }
}

void StudioModel::setSubtitleText(const std::string &text, const Uuid &id)
{
    if (!m_timeline) {
        return;
    }
    const std::optional<SubtitleSegment> before = findItem(m_timeline->subtitles(), id);
    if (!before) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setSubtitleText(text, id);
    if (findItem(t.subtitles(), id) == before) {
        return;
    }
    commitEdit(std::move(t));
}

bool StudioModel::fixZoomCenter(Point previewPoint)
{
    if (!canTargetFrame()) {
        return false;
    }
    if (!selectedZoomID() || !m_timeline) {
        return false;
    }
    const Size canvas = m_movie ? m_movie->videoSize : Size{};
    const std::optional<Point> source =
        m_timeline->sourcePoint(previewPoint, displayedFrameTime(), canvas);
    if (!source) {
        return false;
    }
    setZoomPosition(ZoomPosition::fixed(*source));
    return true;
}

} // namespace kestio
