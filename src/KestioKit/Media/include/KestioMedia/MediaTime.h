#pragma once

#include <cmath>
#include <cstdint>

namespace kestio {

// Media times are integer ticks of 1/600000 s, the grid every edit time lies on, so
// frame times and clip bounds compare exactly instead of in doubles.
using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerSecond = 600000;
inline constexpr int kOutputFramesPerSecond = 30;
inline constexpr Ticks kTicksPerOutputFrame = kTicksPerSecond / kOutputFramesPerSecond;

// Seconds to ticks with halves rounded away from zero; non-finite input gives 0.
inline Ticks ticksFromSeconds(double seconds)
{
    if (!std::isfinite(seconds)) {
        return 0;
    }
    return static_cast<Ticks>(std::round(seconds * static_cast<double>(kTicksPerSecond)));
}

inline double secondsFromTicks(Ticks ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

// The time of output frame k at 30 frames per second, exactly k/30 s.
constexpr Ticks outputFrameTime(std::int64_t frameIndex)
{
    return frameIndex * kTicksPerOutputFrame;
}

// A half-open range [start, end) of ticks.
struct TickRange
{
    Ticks start = 0;
    Ticks end = 0;

    constexpr Ticks duration() const { return end - start; }
    constexpr bool isEmpty() const { return end <= start; }
    constexpr bool contains(Ticks t) const { return t >= start && t < end; }

    friend bool operator==(const TickRange &, const TickRange &) = default;
};

} // namespace kestio
