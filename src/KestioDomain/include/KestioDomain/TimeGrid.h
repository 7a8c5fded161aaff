#pragma once

#include <cstddef>
#include <span>

// The time rules every edit shares: the 30 fps frame clock, the 1/600000 s grid that
// stored edit times snap to, the bisection over ascending times and the quintic ease.
namespace kestio {

inline constexpr int kFrameRate = 30;
// Written out, not 1.0 / 30: the last-frame rule multiplies by this exact double.
inline constexpr double kFrameDuration = 0.03333333333333333;
inline constexpr double kGridTicksPerSecond = 600000.0;

// Snaps to the nearest multiple of 1/600000 s, halves away from zero. std::round,
// never rint: the current rounding mode would give ties to even.
double gridValue(double seconds);

// The next representable double above (or below) t; -0 and +0 step alike.
double nextUp(double t);
double nextDown(double t);

// c^3 (6c^2 - 15c + 10) of a progress held within 0...1; NaN counts as 0.
double quinticEase(double progress);

// Index of the first element not below x in an ascending list.
std::size_t lowerBound(std::span<const double> ascending, double x);

// Index of the last element at or below t, or -1 when there is none.
std::ptrdiff_t lastIndexAtOrBefore(std::span<const double> ascending, double t);

} // namespace kestio
