#include "KestioDomain/EditTimeline.h"
#include "timeline/TimelineAccess.h"

#include <algorithm>
#include <cmath>

namespace kestio {

using detail::itemID;
using detail::itemRange;

namespace {

constexpr double kFullRamp = 0.35;
constexpr double kSeamRamp = 0.175;
constexpr double kRampFloor = 0.06666666666666667;
constexpr double kTieTolerance = 1e-12;

// The zoom's shot over one kept run: its range cut to the run and its ease-in and ease-out.
struct Shot
{
    TimeRange range;
    double entry = 0;
    double exit = 0;
};

std::optional<Shot> shotInRun(const std::vector<ZoomSegment> &zooms, std::size_t i, TimeRange run)
{
    const TimeRange zoom = itemRange(zooms[i]);
    const double start = zoom.lower < run.lower ? run.lower : std::min(zoom.lower, run.upper);
    const double end = run.upper < zoom.upper ? run.upper : std::max(zoom.upper, run.lower);
    if (start == end) {
        return std::nullopt;
    }
    const double half = std::max(((end - start) - kRampFloor) * 0.5, 0.0);
    const double entryRamp =
        i > 0 && itemRange(zooms[i - 1]).upper == zoom.lower ? kSeamRamp : kFullRamp;
    const double exitRamp =
        i + 1 < zooms.size() && itemRange(zooms[i + 1]).lower == zoom.upper ? kSeamRamp : kFullRamp;
    Shot shot;
    shot.range = {start, end};
    shot.entry = start == zoom.lower ? std::min(half, entryRamp) : 0;
    shot.exit = end == zoom.upper ? std::min(half, exitRamp) : 0;
    return shot;
}

// Halves away from zero; kept in doubles so that no input can overflow an integer.
double frameIndex(double outputTime)
{
    return std::round(outputTime * kFrameRate);
}

} // namespace

const SceneTrack::Events &EditTimeline::cameraEvents() const
{
    if (m_appearance.hidesBrowserChrome && recorded().pageEvents) {
        return *recorded().pageEvents;
    }
    return recorded().sceneEvents;
}

SceneTrack EditTimeline::sceneTrack(TimeRange sourceRange) const
{
    return cameraEvents().track(sourceRange, m_zoomSegments);
}

BrowserFraming EditTimeline::framing(double sourceTime) const
{
    if (m_appearance.hidesBrowserChrome) {
        return recorded().browserFraming.frame(sourceTime);
    }
    return BrowserFraming::original();
}

std::optional<SceneProjection::Picking> EditTimeline::previewToSource(double outputTime,
                                                                      Size canvas) const
{
    const Clip *clip = nullptr;
    for (const Clip &candidate : m_segments) {
        if (candidate.output.contains(outputTime)) {
            clip = &candidate;
            break;
        }
    }
    if (clip == nullptr) {
        return std::nullopt;
    }
    const double source = clip->sourceTime(outputTime);
    const BrowserFraming framing = this->framing(source);
    const SceneTrack track = cameraEvents().track(clip->continuousSource, m_zoomSegments);
    const Rect content = m_appearance.background.contentRect();
    const SceneTrack::CameraFrame camera =
        track.camera(source, m_appearance, m_zoomScale, framing.sourceBounds(content), framing);
    return SceneProjection::Picking{SceneProjection(camera, content, canvas),
                                    framing,
                                    content,
                                    canvas};
}

std::optional<Point>
EditTimeline::sourcePoint(Point previewPoint, double outputTime, Size canvas) const
{
    const std::optional<SceneProjection::Picking> picking = previewToSource(outputTime, canvas);
    if (!picking) {
        return std::nullopt;
    }
    return picking->sourcePoint(previewPoint);
}

std::optional<double> EditTimeline::zoomPreviewTime(const Uuid &zoomID, double near) const
{
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < m_zoomSegments.size(); ++i) {
        if (itemID(m_zoomSegments[i]) == zoomID) {
            index = i;
            break;
        }
    }
    if (!index || m_segments.empty()) {
        return std::nullopt;
    }
    const double target = frameIndex(near);

    std::optional<double> bestFrame;
    double bestWeight = 0;
    for (const Clip &clip : m_segments) {
        const std::optional<Shot> shot = shotInRun(m_zoomSegments, *index, clip.continuousSource);
        if (!shot) {
            continue;
        }
        const double w = std::clamp(shot->range.lower, clip.source.lower, clip.source.upper);
        const double a = std::clamp(shot->range.upper, clip.source.lower, clip.source.upper);
        if (w == a) {
            continue;
        }
        const auto outputOf = [&clip](double x) {
            if (x >= clip.source.upper) {
                return clip.output.upper;
            }
            return std::min(clip.output.lower
                                + std::max(x - clip.source.lower, 0.0) / clip.factor(),
                            clip.output.upper);
        };
        const double candidates[] = {near,
                                     outputOf(w),
                                     outputOf(a),
                                     outputOf(shot->range.lower + shot->entry),
                                     outputOf(shot->range.upper - shot->exit)};
        for (const double candidate : candidates) {
            const double f = frameIndex(candidate);
            for (const double k : {f - 1, f, f + 1}) {
                const double frameTime = k / kFrameRate;
                if (!clip.output.contains(frameTime)) {
                    continue;
                }
                const double s =
                    std::min(clip.source.lower
                                 + std::max(frameTime - clip.output.lower, 0.0) * clip.factor(),
                             clip.source.upper);
                if (!(w <= s && s < a)) {
                    continue;
                }
                const double weight = SceneTrack::ManualShot{m_zoomSegments[*index],
                                                             shot->range,
                                                             shot->entry,
                                                             shot->exit}
                                          .weight(s);
                bool wins = false;
                if (!bestFrame) {
                    wins = true;
                } else if (weight < bestWeight - kTieTolerance) {
                    wins = false;
                } else if (std::abs(weight - bestWeight) < kTieTolerance) {
                    const double distance = std::abs(k - target);
                    const double bestDistance = std::abs(*bestFrame - target);
                    wins = distance < bestDistance || (distance == bestDistance && k < *bestFrame);
                } else {
                    // Read literally: a weight exactly 1e-12 below the best also lands here.
                    wins = true;
                }
                if (wins) {
                    bestFrame = k;
                    bestWeight = weight;
                }
            }
        }
    }
    if (!bestFrame) {
        return std::nullopt;
    }
    return *bestFrame / kFrameRate;
}

} // namespace kestio
