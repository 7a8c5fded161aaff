#include <KestioCapture/RecordedCaretLocator.h>
#include <KestioCapture/RecordedInteractions.h>

#include <algorithm>
#include <cmath>

namespace kestio {

void RecordedInteractions::setSelectionBounds(const Rect &bounds, std::size_t index)
{
    if (index >= samples.size() || samples[index].kind() != InteractionKind::Selection
        || bounds.isEmpty()) {
        return;
    }
    const InteractionSample &old = samples[index];
    samples[index] = InteractionSample(old.time(),
                                       bounds.center(),
                                       InteractionKind::Selection,
                                       DemoCursorShape::IBeam,
                                       bounds,
                                       std::nullopt);
}

void RecordedInteractions::setCaret(Point caret, std::size_t index)
{
    if (index >= samples.size()) {
        return;
    }
    const InteractionSample &old = samples[index];
    const Point point = old.kind() == InteractionKind::Typing ? caret : old.point();
    samples[index] =
        InteractionSample(old.time(), point, old.kind(), old.cursor(), std::nullopt, caret);
}

void RecordedInteractions::noteUnresolvedCaret(std::size_t index, const Rect &field)
{
    if (index >= samples.size() || samples[index].kind() != InteractionKind::Release
        || samples[index].focusPoint()) {
        return;
    }
    if (std::any_of(unresolvedCarets.begin(),
                    unresolvedCarets.end(),
                    [index](const UnresolvedCaret &entry) { return entry.index == index; })) {
        return;
    }
    const Rect clipped = field.intersected(Rect::unitCanvas());
    if (clipped.isNull() || !(clipped.width() >= 0.01) || !(clipped.height() >= 0.01)) {
        return;
    }
    unresolvedCarets.push_back({index, clipped});
}

bool RecordedInteractions::hasLaterTextInput(std::size_t index) const
{
    for (std::size_t i = index + 1; i < samples.size(); ++i) {
        if (!isPointerEvent(samples[i].kind())) {
            return true;
        }
    }
    return false;
}

void RecordedInteractions::resolveCarets(const std::filesystem::path &movie,
                                         double duration,
                                         const SourceSeconds &sourceSeconds,
                                         std::stop_token stop)
{
    resolveCarets(duration, sourceSeconds, [&movie, stop]() -> CaretSearch {
        auto locator = std::make_shared<RecordedCaretLocator>(movie);
        return [locator, stop](const Rect &field, double from, double until) {
            return locator->caret(field, from, until, stop);
        };
    });
}

void RecordedInteractions::resolveCarets(double duration,
                                         const SourceSeconds &sourceSeconds,
                                         const std::function<CaretSearch()> &makeSearch)
{
    std::vector<UnresolvedCaret> taken;
    taken.swap(unresolvedCarets);
    if (!std::isfinite(duration) || duration <= 0 || taken.empty()) {
        return;
    }
    const CaretSearch search = makeSearch();
    for (const UnresolvedCaret &entry : taken) {
        if (entry.index >= samples.size() || samples[entry.index].focusPoint()) {
            continue;
        }
        const InteractionSample &release = samples[entry.index];
        const std::optional<double> start = sourceSeconds(release.time());
        if (!start || !std::isfinite(*start) || *start < 0 || !(*start < duration)) {
            continue;
        }
        double end = duration;
        for (std::size_t i = entry.index + 1; i < samples.size(); ++i) {
            const InteractionSample &later = samples[i];
            const bool stays =
                later.kind() == InteractionKind::Release
                || (later.kind() == InteractionKind::Move && later.point() == release.point());
            if (stays) {
                continue;
            }
            const std::optional<double> next = sourceSeconds(later.time());
            if (!next || !std::isfinite(*next) || !(*next > *start)) {
                end = -1;
            } else {
                end = std::min(*next, duration);
            }
            break;
        }
        if (!(*start < end)) {
            continue;
        }
        if (const std::optional<Point> caret = search(entry.field, *start, end)) {
            setCaret(*caret, entry.index);
        }
    }
}

void RecordedInteractions::append(DemoTake &take, const SourceSeconds &sourceSeconds) const
{
    const double duration = take.duration;
    if (!(duration > 0)) {
        return;
    }
    const auto inMovie = [duration](double t) {
        return std::isfinite(t) && t >= 0 && t < duration;
    };
    std::optional<InteractionSample> lastBefore;
    for (const InteractionSample &sample : samples) {
        const std::optional<double> t = sourceSeconds(sample.time());
        if (!t) {
            if (isPointerEvent(sample.kind())) {
                lastBefore = sample;
            }
            continue;
        }
        if (inMovie(*t)) {
            take.interactions.emplace_back(*t,
                                           sample.point(),
                                           sample.kind(),
                                           sample.cursor(),
                                           sample.region(),
                                           sample.focusPoint());
        }
    }
    if (lastBefore && lastBefore->kind() != InteractionKind::Hidden) {
        take.interactions.insert(
            take.interactions.begin(),
            InteractionSample(0, lastBefore->point(), InteractionKind::Move, lastBefore->cursor()));
    }
    for (const KeyCue &cue : cues) {
        const std::optional<double> t = sourceSeconds(cue.time);
        if (t && inMovie(*t)) {
            take.cues.push_back({*t, cue.label});
        }
    }
}

} // namespace kestio
