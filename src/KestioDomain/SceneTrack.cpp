#include "KestioDomain/SceneTrack.h"

#include "KestioDomain/SceneProjection.h"
#include "KestioDomain/TimeGrid.h"
#include "RectMetrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestio {

using detail::rectCenter;
using detail::rectHeight;
using detail::rectMidX;
using detail::rectMidY;
using detail::rectWidth;

namespace {

// Two focuses closer than this in time may merge into one.
constexpr double kFocusMergeGapSeconds = 4;
constexpr double kFocusMergeWidth = 0.18;
constexpr double kFocusMergeHeight = 0.12;
// The camera goes back to the whole canvas this long after the last focus of a stretch.
constexpr double kReleaseDelaySeconds = 2.5;
// The camera starts towards the next subject at most this early...
constexpr double kMaximumLeadSeconds = 0.7;
// ...and not sooner than this after the previous one ended.
constexpr double kLeadGapSeconds = 0.25;
constexpr double kCameraMoveSeconds = 0.7;
// The largest share of the crop's side a framed subject fills.
constexpr double kSubjectFill = 0.94;
// Consecutive pointer samples at most this far apart are interpolated.
constexpr double kPointerInterpolationSeconds = 0.12;
constexpr double kFullRamp = 0.35;
// A zoom that touches its neighbour exactly shares the seam with it.
constexpr double kSeamRamp = 0.175;
constexpr double kRampMargin = 1.0 / 15;

bool byTime(const InteractionSample &a, const InteractionSample &b)
{
    return a.time() < b.time();
}

Rect pointRect(Point p)
{
    return {p, Size{0, 0}};
}

Rect fullBox(const InteractionSample &s)
{
    if (s.region()) {
        return *s.region();
    }
    if (s.focusPoint()) {
        return pointRect(*s.focusPoint());
    }
    return pointRect(s.point());
}

Rect pointBox(const InteractionSample &s)
{
    return s.region() ? *s.region() : pointRect(s.point());
}

// Only asked for samples with a focus point.
Rect focusBox(const InteractionSample &s)
{
    return s.region() ? *s.region() : pointRect(s.focusPoint().value_or(s.point()));
}

void appendFocus(std::vector<SceneTrack::Focus> &list, const SceneTrack::Focus &f)
{
    if (!list.empty()) {
        SceneTrack::Focus &g = list.back();
        const Rect united = g.bounds.united(f.bounds);
        if (f.start - g.end <= kFocusMergeGapSeconds
            && (g.bounds == f.bounds
                || (rectWidth(united) <= kFocusMergeWidth
                    && rectHeight(united) <= kFocusMergeHeight))) {
            g.end = f.end;
            g.bounds = united;
            return;
        }
    }
    list.push_back(f);
}

std::size_t index(std::ptrdiff_t i)
{
    return static_cast<std::size_t>(i);
}

} // namespace

// Events

SceneTrack::Events::Events(std::vector<InteractionSample> samples)
{
    std::erase_if(samples, [](const InteractionSample &s) { return !std::isfinite(s.time()); });
    std::stable_sort(samples.begin(), samples.end(), byTime);
    m_samples = std::move(samples);
    m_times.reserve(m_samples.size());
    for (const InteractionSample &s : m_samples) {
        m_times.push_back(s.time());
        if (isPointerEvent(s.kind())) {
            m_pointers.push_back(s);
            m_pointerTimes.push_back(s.time());
        }
    }
}

SceneTrack SceneTrack::Events::track(TimeRange range, std::span<const ZoomSegment> zooms) const
{
    const std::size_t a = lowerBound(m_times, range.lower);
    const std::size_t b = std::max(a, lowerBound(m_times, range.upper));
    const std::span<const InteractionSample> run =
        std::span<const InteractionSample>(m_samples).subspan(a, b - a);
    const std::size_t p = lowerBound(m_pointerTimes, range.lower);
    std::optional<InteractionSample> prior;
    if (p > 0) {
        prior = m_pointers[p - 1];
    }
    return SceneTrack(run, range, prior, zooms);
}

// Building

SceneTrack::SceneTrack(std::span<const InteractionSample> samples,
                       TimeRange range,
                       std::optional<InteractionSample> priorPointer,
                       std::span<const ZoomSegment> zooms)
{
    const double l = range.lower;
    const double u = range.upper;

    std::vector<InteractionSample> run;
    for (const InteractionSample &s : samples) {
        if (l <= s.time() && s.time() < u
            && (s.kind() == InteractionKind::Hidden
                || Rect::unitCanvas().containsClosed(s.point()))) {
            run.push_back(s);
        }
    }
    std::stable_sort(run.begin(), run.end(), byTime);

    if (priorPointer && isPointerEvent(priorPointer->kind())
        && priorPointer->kind() != InteractionKind::Hidden && priorPointer->time() < l
        && Rect::unitCanvas().containsClosed(priorPointer->point())) {
        const auto firstPointer = std::find_if(run.begin(), run.end(), [](const auto &s) {
            return isPointerEvent(s.kind());
        });
        if (firstPointer == run.end() || firstPointer->time() != l) {
            m_pointers.emplace_back(l,
                                    priorPointer->point(),
                                    InteractionKind::Move,
                                    priorPointer->cursor());
        }
    }

    for (const InteractionSample &s : run) {
        if (isPointerEvent(s.kind())) {
            const std::optional<InteractionSample> previous =
                m_pointers.empty() ? std::nullopt : std::optional(m_pointers.back());
            if (s.kind() == InteractionKind::Hidden && previous
                && previous->kind() == InteractionKind::Hidden) {
                continue;
            }
            m_pointers.push_back(s);
            if (s.kind() == InteractionKind::Move && previous
                && previous->kind() != InteractionKind::Hidden && previous->point() == s.point()) {
                continue;
            }
        }
        if (m_caretChanges.empty()) {
            if (s.focusPoint()) {
                m_caretChanges.push_back(s);
            }
        } else if (m_caretChanges.back().focusPoint() != s.focusPoint()) {
            m_caretChanges.push_back(s);
        }
    }
    m_pointerTimes.reserve(m_pointers.size());
    for (const InteractionSample &s : m_pointers) {
        m_pointerTimes.push_back(s.time());
    }
    m_caretTimes.reserve(m_caretChanges.size());
    for (const InteractionSample &s : m_caretChanges) {
        m_caretTimes.push_back(s.time());
    }

    m_cameraCues = cameraCues(focuses(run, u));
    m_cueTimes.reserve(m_cameraCues.size());
    for (const CameraCue &cue : m_cameraCues) {
        m_cueTimes.push_back(cue.time);
    }

    for (std::size_t i = 0; i < zooms.size(); ++i) {
        const ZoomSegment &z = zooms[i];
        const double zl = z.sourceRange().lower;
        const double zu = z.sourceRange().upper;
        const double s = zl < l ? l : std::min(zl, u);
        const double e = u < zu ? u : std::max(zu, l);
        if (s == e) {
            continue;
        }
        const double half = std::max(((e - s) - kRampMargin) / 2, 0.0);
        const double entryRamp =
            i > 0 && zooms[i - 1].sourceRange().upper == zl ? kSeamRamp : kFullRamp;
        const double exitRamp =
            i + 1 < zooms.size() && zooms[i + 1].sourceRange().lower == zu ? kSeamRamp : kFullRamp;
        ManualShot shot{z, TimeRange{s, e}, 0, 0};
        if (s == zl) {
            shot.entry = std::min(half, entryRamp);
        }
        if (e == zu) {
            shot.exit = std::min(half, exitRamp);
        }
        m_shots.push_back(std::move(shot));
        m_shotStarts.push_back(s);
    }
}

std::vector<SceneTrack::Focus> SceneTrack::focuses(std::span<const InteractionSample> samples,
                                                   double end)
{
    struct Pending
    {
        double start = 0;
        double end = 0;
        Rect bounds;
        bool drag = false;
    };
    std::vector<Focus> list;
    std::optional<Pending> pending;
    // A pending drag lasts until the moment that ends it; a click keeps its own end.
    const auto closePending = [&](double t) {
        if (pending) {
            appendFocus(list, {pending->start, pending->drag ? t : pending->end, pending->bounds});
            pending.reset();
        }
    };

    for (const InteractionSample &s : samples) {
        const double t = s.time();
        switch (s.kind()) {
        case InteractionKind::Move:
            break;
        case InteractionKind::Click:
            if (pending) {
                appendFocus(list, {pending->start, pending->end, pending->bounds});
            }
            pending = Pending{t, t, fullBox(s), false};
            break;
        case InteractionKind::Drag:
            if (pending) {
                pending->bounds = pending->bounds.united(pointBox(s));
                pending->end = t;
                pending->drag = true;
            } else {
                pending = Pending{t, t, fullBox(s), true};
            }
            break;
        case InteractionKind::Release:
            if ((pending && pending->drag) || !s.focusPoint()) {
                if (pending) {
                    appendFocus(list, {pending->start, t, pending->bounds.united(pointBox(s))});
                }
            } else {
                appendFocus(list, {pending ? pending->start : t, t, focusBox(s)});
            }
            pending.reset();
            break;
        case InteractionKind::Hidden:
            closePending(t);
            break;
        case InteractionKind::Typing:
        case InteractionKind::Selection:
            closePending(t);
            appendFocus(list, {t, t, fullBox(s)});
            break;
        }
    }
    closePending(end);
    return list;
}

std::vector<SceneTrack::CameraCue> SceneTrack::cameraCues(std::span<const Focus> focuses)
{
    std::vector<CameraCue> cues;
    if (focuses.empty()) {
        return cues;
    }
    cues.push_back({focuses.front().start, focuses.front().bounds});
    for (std::size_t i = 1; i < focuses.size(); ++i) {
        const Focus &previous = focuses[i - 1];
        const Focus &f = focuses[i];
        const double gap = f.start - previous.end;
        if (gap > kFocusMergeGapSeconds) {
            cues.push_back({previous.end + kReleaseDelaySeconds, std::nullopt});
            cues.push_back({f.start, f.bounds});
        } else {
            const double lead = std::clamp(gap - kLeadGapSeconds, 0.0, kMaximumLeadSeconds);
            cues.push_back({f.start - lead, f.bounds});
        }
    }
    cues.push_back({focuses.back().end + kReleaseDelaySeconds, std::nullopt});
    // Already in order for focuses built from time-ordered samples; the lookups rely on it.
    std::stable_sort(cues.begin(), cues.end(), [](const CameraCue &a, const CameraCue &b) {
        return a.time < b.time;
    });
    return cues;
}

// Lookups

double SceneTrack::ManualShot::weight(double sourceTime) const
{
    std::optional<double> progress;
    if (entry > 0) {
        progress = (sourceTime - range.lower) / entry;
    }
    if (exit > 0) {
        const double out = (range.upper - sourceTime) / exit;
        progress = progress ? std::min(*progress, out) : out;
    }
    if (!progress || *progress >= 1) {
        return 1;
    }
    return quinticEase(*progress);
}

std::optional<InteractionSample> SceneTrack::pointer(double sourceTime) const
{
    return pointer(sourceTime, lastIndexAtOrBefore(m_pointerTimes, sourceTime));
}

std::optional<InteractionSample> SceneTrack::pointer(double sourceTime, std::ptrdiff_t at) const
{
    if (at < 0 || index(at) >= m_pointers.size()) {
        return std::nullopt;
    }
    const InteractionSample &s = m_pointers[index(at)];
    if (s.kind() == InteractionKind::Hidden) {
        return std::nullopt;
    }
    if (index(at) + 1 < m_pointers.size()) {
        const InteractionSample &n = m_pointers[index(at) + 1];
        const double dt = n.time() - s.time();
        if (n.kind() != InteractionKind::Hidden && 0 < dt && dt <= kPointerInterpolationSeconds) {
            const double f = (sourceTime - s.time()) / dt;
            const Point p{s.point().x + f * (n.point().x - s.point().x),
                          s.point().y + f * (n.point().y - s.point().y)};
            return InteractionSample(sourceTime, p, s.kind(), s.cursor());
        }
    }
    return s;
}

std::optional<Point> SceneTrack::caret(double sourceTime) const
{
    const std::ptrdiff_t i = lastIndexAtOrBefore(m_caretTimes, sourceTime);
    if (i < 0) {
        return std::nullopt;
    }
    return m_caretChanges[index(i)].focusPoint();
}

// Camera

Rect SceneTrack::crop(const Rect &subject, const Rect &content, double zoom)
{
    const double extent = maxIgnoringNaN(rectWidth(subject) * rectWidth(content),
                                         rectHeight(subject) * rectHeight(content));
    const double side = minIgnoringNaN(maxIgnoringNaN(1 / zoom, extent / kSubjectFill), 1.0);
    const Point centre{content.minX() + rectWidth(content) * rectMidX(subject),
                       content.minY() + rectHeight(content) * rectMidY(subject)};
    // A non-number becomes 0 before the far edge is applied.
    const auto place = [side](double v) {
        if (std::isnan(v) || v < 0) {
            v = 0;
        }
        return std::min(v, 1 - side);
    };
    return {place(centre.x - side / 2), place(centre.y - side / 2), side, side};
}

Rect SceneTrack::blend(const Rect &a, const Rect &b, double weight)
{
    const auto mix = [weight](double x, double y) {
        return x + (y - x) * weight;
    };
    return {mix(a.origin.x, b.origin.x),
            mix(a.origin.y, b.origin.y),
            mix(a.size.width, b.size.width),
            mix(a.size.height, b.size.height)};
}

Rect SceneTrack::automaticViewport(double sourceTime,
                                   const MovieAppearance &appearance,
                                   double zoom,
                                   const Rect &content) const
{
    if (!appearance.focusActions || !std::isfinite(zoom) || zoom <= 1) {
        return Rect::unitCanvas();
    }
    const std::ptrdiff_t k = lastIndexAtOrBefore(m_cueTimes, sourceTime);
    if (k < 0) {
        return Rect::unitCanvas();
    }
    // Each cue's move takes over from the state the earlier ones left: its eased share A
    // minus what later cues already claimed. Sizes blend in log space, centres linearly,
    // and whatever is left before the earliest running cue belongs to the whole canvas.
    double claimed = 0;
    double logSide = 0;
    Point offset{0, 0};
    for (std::ptrdiff_t j = k; j >= 0; --j) {
        const CameraCue &cue = m_cameraCues[index(j)];
        const double a = quinticEase((sourceTime - cue.time) / kCameraMoveSeconds);
        const Rect target = cue.subject ? crop(*cue.subject, content, zoom) : Rect::unitCanvas();
        if (claimed == 0 && a == 1) {
            return target;
        }
        const double share = a - claimed;
        logSide += share * std::log(rectWidth(target));
        const Point centre = rectCenter(target);
        offset.x += share * (centre.x - 0.5);
        offset.y += share * (centre.y - 0.5);
        if (j == 0 || a == 1) {
            break;
        }
        claimed = a;
    }
    const double side = std::exp(logSide);
    const Point centre{offset.x + 0.5, offset.y + 0.5};
    return {centre.x - side / 2, centre.y - side / 2, side, side};
}

SceneTrack::CameraFrame SceneTrack::camera(double sourceTime,
                                           const MovieAppearance &appearance,
                                           double zoom,
                                           const Rect &content,
                                           const BrowserFraming &framing) const
{
    const std::ptrdiff_t i = lastIndexAtOrBefore(m_shotStarts, sourceTime);
    if (i < 0 || !m_shots[index(i)].range.contains(sourceTime)) {
        const Rect automatic = automaticViewport(sourceTime, appearance, zoom, content);
        return {automatic, rectCenter(automatic), std::nullopt, 0};
    }
    const ManualShot &shot = m_shots[index(i)];

    const Point centre{0.5, 0.5};
    Point target = centre;
    if (const std::optional<Point> &fixed = shot.segment.position().fixedPoint()) {
        target = *fixed;
    } else if (const std::optional<Point> caretPoint = caret(sourceTime)) {
        target = *caretPoint;
    } else if (const std::optional<InteractionSample> p = pointer(sourceTime)) {
        target = p->point();
    } else {
        // The pointer is hidden (or not seen yet): keep looking where the work was when it
        // went away, unless it was already gone when the shot began.
        const std::ptrdiff_t last = lastIndexAtOrBefore(m_pointerTimes, sourceTime);
        if (last >= 1 && m_pointers[index(last)].time() > shot.range.lower) {
            const std::optional<Point> before = caret(nextDown(m_pointers[index(last)].time()));
            target = before ? *before : m_pointers[index(last - 1)].point();
        }
    }

    double depth = 1;
    if (shot.segment.depth()) {
        depth = *shot.segment.depth();
    } else if (std::isfinite(zoom)) {
        depth = std::max(zoom, 1.0);
    }

    const Rect zoomCrop = crop(pointRect(target), content, depth);
    const double w = shot.weight(sourceTime);
    const Rect base = w == 1 ? zoomCrop : automaticViewport(sourceTime, appearance, zoom, content);
    const Point lookAt = framing.shows(target)
                             ? Point{content.minX() + rectWidth(content) * target.x,
                                     content.minY() + rectHeight(content) * target.y}
                             : rectCenter(zoomCrop);
    const Point baseCentre = rectCenter(base);
    const Point focus{baseCentre.x + w * (lookAt.x - baseCentre.x),
                      baseCentre.y + w * (lookAt.y - baseCentre.y)};
    const Rect cropped = w == 1 ? zoomCrop : blend(base, zoomCrop, w);
    return {cropped, focus, shot.segment, w};
}

Rect SceneTrack::viewport(double sourceTime,
                          const MovieAppearance &appearance,
                          double zoom,
                          std::optional<Rect> sourceBounds) const
{
    static const BrowserFraming kOriginal = BrowserFraming::original();
    const Rect bounds = sourceBounds ? *sourceBounds : appearance.background.contentRect();
    return camera(sourceTime, appearance, zoom, bounds, kOriginal).crop;
}

SceneProjection SceneTrack::projection(double sourceTime,
                                       const MovieAppearance &appearance,
                                       double zoom,
                                       const BrowserFraming &framing,
                                       Size canvas) const
{
    const Rect content = appearance.background.contentRect();
    const Rect bounds = framing.sourceBounds(content);
    return SceneProjection(camera(sourceTime, appearance, zoom, bounds, framing), content, canvas);
}

SceneProjection SceneTrack::projection(double sourceTime,
                                       const MovieAppearance &appearance,
                                       double zoom,
                                       Size canvas) const
{
    static const BrowserFraming kOriginal = BrowserFraming::original();
    return projection(sourceTime, appearance, zoom, kOriginal, canvas);
}

} // namespace kestio
