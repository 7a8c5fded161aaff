#include "KestioDomain/EditTimeline.h"

#include <algorithm>
#include <cmath>

namespace kestio {

Soundtrack EditTimeline::soundtrack() const
{
    Soundtrack result;
    result.duration = duration();
    const ClickSound click = m_appearance.clickSound;
    const TypingSound typing = m_appearance.typingSound;
    if (click == ClickSound::Off && typing == TypingSound::Off) {
        return result;
    }
    for (const InteractionSample &sample : take().interactions) {
        const double t = sample.time();
        if (!std::isfinite(t)) {
            continue;
        }
        const InteractionKind kind = sample.kind();
        const bool typingKind =
            kind == InteractionKind::Typing || kind == InteractionKind::Selection;
        const bool clickKind = kind == InteractionKind::Click;
        if (!(typingKind && typing != TypingSound::Off)
            && !(clickKind && click != ClickSound::Off)) {
            continue;
        }
        for (const Clip &clip : m_segments) {
            if (clip.source.contains(t)) {
                // Mapped, not stored: the cue keeps the exact output time.
                const double time = std::min(
                    clip.output.lower + std::max(t - clip.source.lower, 0.0) / clip.factor(),
                    clip.output.upper);
                result.cues.push_back(typingKind ? SoundCue::typing(typing, time)
                                                 : SoundCue::click(click, time));
                break;
            }
        }
    }
    std::stable_sort(result.cues.begin(),
                     result.cues.end(),
                     [](const SoundCue &a, const SoundCue &b) { return a.time() < b.time(); });
    return result;
}

} // namespace kestio
