#include "KestioDomain/EditTimeline.h"

#include "timeline/TimelineAccess.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace kestio {

using detail::itemRange;
using detail::speedFactor;

double EditTimeline::Clip::factor() const
{
    return speedFactor(section.speed);
}

double EditTimeline::Clip::sourceTime(double outputTime) const
{
    if (outputTime >= output.upper) {
        return source.upper;
    }
    return std::min(source.lower + std::max(outputTime - output.lower, 0.0) * factor(),
                    source.upper);
}

namespace {

std::vector<EditTimeline::Clip> makeSegments(double takeDuration,
                                             const std::vector<TimeRange> &deletions,
                                             const std::vector<SpeedSection> &sections)
{
    std::vector<EditTimeline::Clip> clips;
    if (!(std::isfinite(takeDuration) && takeDuration > 0) || sections.empty()) {
        return clips;
    }
    std::vector<TimeRange> ranges = deletions;
    ranges.push_back({takeDuration, takeDuration});

    double cursor = 0;
    double outputPosition = 0;
    std::size_t index = 0;
    for (const TimeRange &range : ranges) {
        const double runEnd = std::min(range.lower, takeDuration);
        if (runEnd > cursor) {
            double m = cursor;
            while (true) {
                while (index + 1 < sections.size() && sections[index + 1].sourceStart <= m) {
                    ++index;
                }
                const bool nextInRun =
                    index + 1 < sections.size() && sections[index + 1].sourceStart < runEnd;
                const double t = nextInRun ? sections[index + 1].sourceStart : runEnd;
                const double f = speedFactor(sections[index].speed);
                const double outputEnd = gridValue(outputPosition + (t - m) / f);
                if (outputEnd > outputPosition) {
                    clips.push_back(
                        {{m, t}, {outputPosition, outputEnd}, {cursor, runEnd}, sections[index]});
                    outputPosition = outputEnd;
                }
                if (!(t < runEnd)) {
                    break;
                }
                m = t;
            }
        }
        cursor = std::max(cursor, range.upper);
    }
    return clips;
}

// A stored music path below the take's folder, leading separators dropped; std::nullopt
// (no music) when it could climb out or is no file name: an empty, "." or ".." component,
// or a NUL.
std::optional<std::filesystem::path> relativePart(const std::string &stored)
{
    std::size_t start = 0;
    while (start < stored.size() && stored[start] == '/') {
        ++start;
    }
    const std::string_view rest = std::string_view(stored).substr(start);
    if (rest.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = std::min(rest.find('/', begin), rest.size());
        const std::string_view component = rest.substr(begin, end - begin);
        if (component.empty() || component == "." || component == "..") {
            return std::nullopt;
        }
        if (end == rest.size()) {
            break;
        }
        begin = end + 1;
    }
    return std::filesystem::path(std::string(rest));
}

} // namespace

EditTimeline::EditTimeline(DemoTake take)
    : EditTimeline(std::move(take), EditDecisions::standard())
{}

EditTimeline::EditTimeline(DemoTake take, const EditDecisions &edits)
{
    auto recorded = std::make_shared<Recorded>();
    recorded->take = std::move(take);
    const DemoTake &recordedTake = recorded->take;
    const double takeDuration = recordedTake.duration;
    std::map<double, SpeedSection> table;
    table.emplace(0.0, SpeedSection{0.0, PlaybackSpeed::Normal});
    if (edits.speedSections) {
        for (const SpeedSection &section : *edits.speedSections) {
            if (section.sourceStart >= 0 && section.sourceStart < takeDuration) {
                table.insert_or_assign(section.sourceStart, section);
            }
        }
    }
    for (const auto &[start, section] : table) {
        m_speedSections.push_back(section);
    }
    recorded->sceneEvents = SceneTrack::Events(recordedTake.interactions);
    recorded->browserFraming = BrowserFramingTrack(recordedTake);
    if (recorded->browserFraming.firstPage()) {
        std::vector<InteractionSample> onPage;
        for (const InteractionSample &sample : recordedTake.interactions) {
            const BrowserFraming framing = recorded->browserFraming.frame(sample.time());
            const Point point = sample.point();
            bool shown = !framing.page.isEmpty() && framing.page.containsClosed(point);
            for (const Rect &chrome : framing.chromeRects) {
                shown = shown && !chrome.contains(point);
            }
            if (shown) {
                onPage.push_back(sample);
            } else if (sample.kind() != InteractionKind::Typing
                       && sample.kind() != InteractionKind::Selection) {
                onPage.emplace_back(sample.time(), point, InteractionKind::Hidden, sample.cursor());
            }
        }
        recorded->pageEvents = SceneTrack::Events(std::move(onPage));
    }
    m_recorded = std::move(recorded);

    m_appearance = edits.appearance;
    m_originalAudio = edits.originalAudio;
    m_zoomScale = edits.zoomScale;
    m_zoomSegments = edits.zoomSegments;
    m_subtitles = edits.subtitles;
    m_deletions = merged(edits.deletions);
    if (edits.musicFile) {
        if (const auto below = relativePart(*edits.musicFile)) {
            m_backgroundMusicURL = this->take().url.parent_path() / *below;
        }
    }
    rebuild();
}

const EditTimeline::Recorded &EditTimeline::recorded() const
{
    static const Recorded empty;
    return m_recorded ? *m_recorded : empty;
}

void EditTimeline::rebuild()
{
    m_segments = makeSegments(take().duration, m_deletions, m_speedSections);
}

EditDecisions EditTimeline::edits() const
{
    EditDecisions result = EditDecisions::standard();
    result.appearance = m_appearance;
    result.zoomScale = m_zoomScale;
    result.zoomSegments = m_zoomSegments;
    result.subtitles = m_subtitles;
    result.deletions = m_deletions;
    const bool onlyBase = m_speedSections.size() == 1 && m_speedSections.front().sourceStart == 0
                          && m_speedSections.front().speed == PlaybackSpeed::Normal;
    if (onlyBase) {
        result.speedSections.reset();
    } else {
        result.speedSections = m_speedSections;
    }
    result.musicFile.reset();
    if (m_backgroundMusicURL) {
        const std::string music = m_backgroundMusicURL->string();
        std::string folder = take().url.parent_path().string();
        if (folder.empty() || folder.back() != '/') {
            folder += '/';
        }
        if (music.size() > folder.size() && music.compare(0, folder.size(), folder) == 0) {
            result.musicFile = music.substr(folder.size());
        } else {
            result.musicFile = m_backgroundMusicURL->filename().string();
        }
    }
    result.originalAudio = EditDecisions::clampedAudio(m_originalAudio);
    return result;
}

double EditTimeline::duration() const
{
    return m_segments.empty() ? 0 : m_segments.back().output.upper;
}

bool EditTimeline::isEmpty() const
{
    return m_segments.empty() || !(m_segments.back().output.upper > 0);
}

std::optional<double> EditTimeline::sourceTime(double outputTime) const
{
    for (const Clip &clip : m_segments) {
        if (clip.output.contains(outputTime)) {
            return std::min(clip.source.lower
                                + std::max(outputTime - clip.output.lower, 0.0) * clip.factor(),
                            clip.source.upper);
        }
    }
    return std::nullopt;
}

std::optional<double> EditTimeline::outputTime(double sourceTime) const
{
    for (const Clip &clip : m_segments) {
        if (clip.source.contains(sourceTime)) {
            return std::min(clip.output.lower
                                + std::max(sourceTime - clip.source.lower, 0.0) / clip.factor(),
                            clip.output.upper);
        }
    }
    return std::nullopt;
}

double EditTimeline::outputTimeAtOrAfter(double sourceTime) const
{
    if (m_segments.empty() || std::isnan(sourceTime)) {
        return 0;
    }
    if (sourceTime < m_segments.back().source.upper) {
        return outputBoundary(sourceTime, m_segments);
    }
    return lastFrameStart();
}

double EditTimeline::lastFrameStart() const
{
    const double frames = std::ceil(gridValue(duration() / kFrameDuration)) - 1;
    return std::max(frames, 0.0) * kFrameDuration;
}

std::optional<SpeedSection> EditTimeline::speedSection(double outputTime) const
{
    for (const Clip &clip : m_segments) {
        if (clip.output.contains(outputTime)) {
            return clip.section;
        }
    }
    return std::nullopt;
}

std::optional<TimeRange> EditTimeline::outputRange(const SpeedSection &section) const
{
    std::optional<TimeRange> result;
    for (const Clip &clip : m_segments) {
        if (clip.section.sourceStart == section.sourceStart) {
            if (!result) {
                result = clip.output;
            }
            result->upper = clip.output.upper;
        }
    }
    return result;
}

namespace {

std::optional<TimeRange> anchoredOutputRange(TimeRange source,
                                             std::span<const EditTimeline::Clip> clips)
{
    const double lower = EditTimeline::outputBoundary(source.lower, clips);
    const double upper = EditTimeline::outputBoundary(source.upper, clips);
    if (lower < upper) {
        return TimeRange{lower, upper};
    }
    return std::nullopt;
}

} // namespace

std::optional<TimeRange> EditTimeline::outputRange(const ZoomSegment &zoom) const
{
    return anchoredOutputRange(itemRange(zoom), m_segments);
}

std::optional<TimeRange> EditTimeline::outputRange(const SubtitleSegment &subtitle) const
{
    return anchoredOutputRange(itemRange(subtitle), m_segments);
}

double EditTimeline::outputBoundary(double sourceTime, std::span<const Clip> clips)
{
    for (const Clip &clip : clips) {
        if (clip.source.upper > sourceTime) {
            return gridValue(std::min(
                clip.output.lower + std::max(sourceTime - clip.source.lower, 0.0) / clip.factor(),
                clip.output.upper));
        }
    }
    return clips.empty() ? 0 : clips.back().output.upper;
}

namespace detail {

double sourceBoundary(const EditTimeline::Clip &clip, double outputTime)
{
    if (outputTime <= clip.output.lower) {
        return clip.source.lower;
    }
    if (outputTime >= clip.output.upper) {
        return clip.source.upper;
    }
    const double mapped = gridValue(
        std::min(clip.source.lower + std::max(outputTime - clip.output.lower, 0.0) * clip.factor(),
                 clip.source.upper));
    return std::clamp(mapped, clip.source.lower, clip.source.upper);
}

} // namespace detail

std::optional<TimeRange> EditTimeline::sourceRange(TimeRange output, std::span<const Clip> clips)
{
    const Clip *first = nullptr;
    for (const Clip &clip : clips) {
        if (clip.output.upper > output.lower) {
            first = &clip;
            break;
        }
    }
    const Clip *last = nullptr;
    for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
        if (it->output.lower < output.upper) {
            last = &*it;
            break;
        }
    }
    if (first == nullptr || last == nullptr) {
        return std::nullopt;
    }
    const double lower = detail::sourceBoundary(*first, output.lower);
    const double upper = detail::sourceBoundary(*last, output.upper);
    if (upper > lower) {
        return TimeRange{lower, upper};
    }
    return std::nullopt;
}

} // namespace kestio
