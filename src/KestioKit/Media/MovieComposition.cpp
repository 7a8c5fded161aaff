#include "KestioMedia/MovieComposition.h"

#include <algorithm>

namespace kestio {

namespace {

__extension__ using Wide = __int128;

} // namespace

Ticks MovieComposition::duration() const
{
    return clips.empty() ? 0 : clips.back().output.end;
}

std::optional<std::size_t> MovieComposition::clipIndex(Ticks outputTime) const
{
    // Clips are sorted by output end; the first one ending after t holds t.
    auto it = std::upper_bound(clips.begin(),
                               clips.end(),
                               outputTime,
                               [](Ticks t, const CompositionClip &c) { return t < c.output.end; });
    if (it == clips.end() || !it->output.contains(outputTime)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - clips.begin());
}

std::optional<Ticks> MovieComposition::sourceTime(Ticks outputTime) const
{
    const auto index = clipIndex(outputTime);
    if (!index) {
        return std::nullopt;
    }
    const CompositionClip &clip = clips[*index];
    const Ticks offset = outputTime - clip.output.start;
    if (clip.source.duration() == clip.output.duration()) {
        return clip.source.start + offset;
    }
    const Wide scaled = static_cast<Wide>(offset) * clip.source.duration();
    const Wide quotient = scaled / clip.output.duration(); // offset and lengths are positive
    return clip.source.start + static_cast<Ticks>(quotient);
}

std::int64_t MovieComposition::outputFrameCount() const
{
    const Ticks d = duration();
    if (d <= 0) {
        return 0;
    }
    return (d + kTicksPerOutputFrame - 1) / kTicksPerOutputFrame;
}

} // namespace kestio
