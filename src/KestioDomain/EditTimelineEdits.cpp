#include "KestioDomain/EditTimeline.h"
#include "timeline/TimelineAccess.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace kestio {

using detail::itemID;
using detail::itemRange;
using detail::setItemRange;
using detail::sourceBoundary;
using Clip = EditTimeline::Clip;

namespace {

const Clip *clipContaining(std::span<const Clip> clips, double outputTime)
{
    for (const Clip &clip : clips) {
        if (clip.output.contains(outputTime)) {
            return &clip;
        }
    }
    return nullptr;
}

struct ExistingItem
{
    Uuid id;
};
struct InsertItem
{
    std::size_t index = 0;
    TimeRange sourceRange;
};
using Placement = std::variant<ExistingItem, InsertItem>;

template<typename Item>
std::optional<Placement>
placement(TimeRange output, const std::vector<Item> &items, std::span<const Clip> clips)
{
    if (!std::isfinite(output.lower) || !std::isfinite(output.upper) || clips.empty()) {
        return std::nullopt;
    }
    const double start = gridValue(output.lower);
    const Clip *clip = clipContaining(clips, start);
    if (clip == nullptr) {
        return std::nullopt;
    }
    const double source = sourceBoundary(*clip, start);
    const double movieEnd = clips.back().output.upper;

    std::size_t index = items.size();
    double end = std::min(movieEnd, output.upper);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TimeRange range = itemRange(items[i]);
        if (range.upper > source) {
            if (range.lower <= source) {
                return ExistingItem{itemID(items[i])};
            }
            index = i;
            end = std::min(EditTimeline::outputBoundary(range.lower, clips),
                           std::min(movieEnd, output.upper));
            break;
        }
    }
    if (gridValue(end - start) < EditTimeline::kShortestItem) {
        return std::nullopt;
    }
    const std::optional<TimeRange> sourceRange = EditTimeline::sourceRange({start, end}, clips);
    if (!sourceRange) {
        return std::nullopt;
    }
    return InsertItem{index, *sourceRange};
}

template<typename Item>
std::optional<std::size_t> indexOf(const std::vector<Item> &items, const Uuid &id)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (itemID(items[i]) == id) {
            return i;
        }
    }
    return std::nullopt;
}

template<typename Item>
std::optional<TimeRange> proposedRange(const Uuid &id,
                                       const std::vector<Item> &items,
                                       TrackRangeEdit edit,
                                       double delta,
                                       std::span<const Clip> clips)
{
    const std::optional<std::size_t> found = indexOf(items, id);
    if (!found || !std::isfinite(delta) || clips.empty()) {
        return std::nullopt;
    }
    const std::size_t i = *found;
    const TimeRange range = itemRange(items[i]);
    const double lo = EditTimeline::outputBoundary(range.lower, clips);
    const double hi = EditTimeline::outputBoundary(range.upper, clips);
    if (hi <= lo) {
        return std::nullopt;
    }
    if (delta == 0) {
        return TimeRange{lo, hi};
    }
    const double previous =
        i == 0 ? 0 : EditTimeline::outputBoundary(itemRange(items[i - 1]).upper, clips);
    const double next = i + 1 == items.size()
                            ? clips.back().output.upper
                            : EditTimeline::outputBoundary(itemRange(items[i + 1]).lower, clips);
    switch (edit) {
    case TrackRangeEdit::Move: {
        // Clamp to the upper limit first so the lower limit wins when the two disagree.
        const double shift = std::max(std::min(delta, next - hi), previous - lo);
        return TimeRange{gridValue(lo + shift), gridValue(hi + shift)};
    }
    case TrackRangeEdit::Leading: {
        double start = std::min(lo + delta, hi - EditTimeline::kShortestItem);
        start = gridValue(std::max(start, previous));
        return TimeRange{start, hi};
    }
    case TrackRangeEdit::Trailing: {
        double end = std::max(hi + delta, lo + EditTimeline::kShortestItem);
        end = gridValue(std::min(end, next));
        return TimeRange{lo, end};
    }
    }
    return std::nullopt;
}

template<typename Item>
bool commitRange(const Uuid &id,
                 std::vector<Item> &items,
                 TrackRangeEdit edit,
                 double delta,
                 std::span<const Clip> clips)
{
    const std::optional<std::size_t> found = indexOf(items, id);
    if (items.empty() || !found) {
        return false;
    }
    const std::optional<TimeRange> proposal = proposedRange(id, items, edit, delta, clips);
    if (!proposal) {
        return false;
    }
    const TimeRange old = itemRange(items[*found]);
    const double lo = EditTimeline::outputBoundary(old.lower, clips);
    const double hi = EditTimeline::outputBoundary(old.upper, clips);
    if (lo < hi && *proposal == TimeRange{lo, hi}) {
        return false;
    }
    const std::optional<TimeRange> source = EditTimeline::sourceRange(*proposal, clips);
    if (!source) {
        return false;
    }
    TimeRange updated = *source;
    // The untouched end keeps its exact stored value, so repeated trims never move it.
    if (edit == TrackRangeEdit::Leading) {
        updated.upper = old.upper;
    } else if (edit == TrackRangeEdit::Trailing) {
        updated.lower = old.lower;
    }
    if (updated.lower > updated.upper) {
        // Never store a reversed range: the document could not be read back.
        return false;
    }
    setItemRange(items[*found], updated);
    return true;
}

template<typename Item>
void removeItems(std::vector<Item> &items, const Uuid &id)
{
    std::erase_if(items, [&id](const Item &item) { return itemID(item) == id; });
}

template<typename Item>
Item *findItem(std::vector<Item> &items, const Uuid &id)
{
    const std::optional<std::size_t> found = indexOf(items, id);
    return found ? &items[*found] : nullptr;
}

} // namespace

bool EditTimeline::canSplit(double outputTime) const
{
    const Clip *clip = clipContaining(m_segments, outputTime);
    if (clip == nullptr) {
        return false;
    }
    const std::optional<TimeRange> span = outputRange(clip->section);
    if (!span) {
        return false;
    }
    return outputTime - span->lower >= kSplitMargin && span->upper - outputTime >= kSplitMargin;
}

std::optional<SpeedSection> EditTimeline::split(double outputTime)
{
    if (!canSplit(outputTime)) {
        return std::nullopt;
    }
    const Clip *clip = clipContaining(m_segments, outputTime);
    const auto found = std::find(m_speedSections.begin(), m_speedSections.end(), clip->section);
    if (found == m_speedSections.end()) {
        return std::nullopt;
    }
    const SpeedSection section{sourceBoundary(*clip, outputTime), clip->section.speed};
    m_speedSections.insert(found + 1, section);
    rebuild();
    return section;
}

bool EditTimeline::setPlaybackSpeed(PlaybackSpeed speed, double sectionStart)
{
    for (SpeedSection &section : m_speedSections) {
        if (section.sourceStart == sectionStart) {
            if (section.speed == speed) {
                return false;
            }
            section.speed = speed;
            rebuild();
            return true;
        }
    }
    return false;
}

void EditTimeline::deleteOutputRange(TimeRange output)
{
    if (!std::isfinite(output.lower) || !std::isfinite(output.upper)) {
        return;
    }
    const std::optional<TimeRange> source = sourceRange(output, m_segments);
    if (!source) {
        return;
    }
    std::vector<TimeRange> deletions = m_deletions;
    deletions.push_back(*source);
    m_deletions = merged(std::move(deletions));
    rebuild();
}

std::optional<Uuid> EditTimeline::addZoom(TimeRange output)
{
    const std::optional<Placement> place = placement(output, m_zoomSegments, m_segments);
    if (!place) {
        return std::nullopt;
    }
    if (const auto *existing = std::get_if<ExistingItem>(&*place)) {
        return existing->id;
    }
    const auto &insert = std::get<InsertItem>(*place);
    ZoomSegment zoom(Uuid::random(),
                     insert.sourceRange,
                     ZoomPosition::followCursor(),
                     std::nullopt,
                     ZoomRotation::front());
    const Uuid id = itemID(zoom);
    m_zoomSegments.insert(m_zoomSegments.begin() + static_cast<std::ptrdiff_t>(insert.index),
                          std::move(zoom));
    return id;
}

std::optional<Uuid> EditTimeline::addSubtitle(TimeRange output)
{
    const std::optional<Placement> place = placement(output, m_subtitles, m_segments);
    if (!place) {
        return std::nullopt;
    }
    if (const auto *existing = std::get_if<ExistingItem>(&*place)) {
        return existing->id;
    }
    const auto &insert = std::get<InsertItem>(*place);
    SubtitleSegment subtitle(Uuid::random(), insert.sourceRange, std::string());
    const Uuid id = itemID(subtitle);
    m_subtitles.insert(m_subtitles.begin() + static_cast<std::ptrdiff_t>(insert.index),
                       std::move(subtitle));
    return id;
}

namespace {

std::optional<TimeRange> pointItemRange(double outputTime)
{
    // -0 is not below 0 and is accepted like 0.
    if (!std::isfinite(outputTime) || outputTime < 0) {
        return std::nullopt;
    }
    const double start = gridValue(outputTime);
    return TimeRange{start, start + EditTimeline::kPointItemLength};
}

} // namespace

std::optional<Uuid> EditTimeline::addZoom(double outputTime)
{
    const std::optional<TimeRange> range = pointItemRange(outputTime);
    return range ? addZoom(*range) : std::nullopt;
}

std::optional<Uuid> EditTimeline::addSubtitle(double outputTime)
{
    const std::optional<TimeRange> range = pointItemRange(outputTime);
    return range ? addSubtitle(*range) : std::nullopt;
}

void EditTimeline::removeZoom(const Uuid &id)
{
    removeItems(m_zoomSegments, id);
}

void EditTimeline::removeSubtitle(const Uuid &id)
{
    removeItems(m_subtitles, id);
}

void EditTimeline::setZoomPosition(const ZoomPosition &position, const Uuid &id)
{
    if (ZoomSegment *zoom = findItem(m_zoomSegments, id)) {
        zoom->setPosition(position);
    }
}

void EditTimeline::setZoomDepth(std::optional<double> depth, const Uuid &id)
{
    if (ZoomSegment *zoom = findItem(m_zoomSegments, id)) {
        zoom->setDepth(depth);
    }
}

void EditTimeline::setZoomRotation(const ZoomRotation &rotation, const Uuid &id)
{
    if (ZoomSegment *zoom = findItem(m_zoomSegments, id)) {
        zoom->setRotation(rotation);
    }
}

void EditTimeline::setSubtitleText(const std::string &text, const Uuid &id)
{
    if (SubtitleSegment *subtitle = findItem(m_subtitles, id)) {
        subtitle->setText(text);
    }
}

std::optional<TimeRange>
EditTimeline::proposedZoomRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds) const
{
    return proposedRange(id, m_zoomSegments, edit, deltaSeconds, m_segments);
}

std::optional<TimeRange>
EditTimeline::proposedSubtitleRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds) const
{
    return proposedRange(id, m_subtitles, edit, deltaSeconds, m_segments);
}

bool EditTimeline::commitZoomRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds)
{
    return commitRange(id, m_zoomSegments, edit, deltaSeconds, m_segments);
}

bool EditTimeline::commitSubtitleRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds)
{
    return commitRange(id, m_subtitles, edit, deltaSeconds, m_segments);
}

} // namespace kestio
