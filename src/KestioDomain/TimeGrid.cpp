#include "KestioDomain/TimeGrid.h"

#include <cmath>
#include <limits>

namespace kestio {

double gridValue(double seconds)
{
    return std::round(seconds * kGridTicksPerSecond) / kGridTicksPerSecond;
}

double nextUp(double t)
{
    return std::nextafter(t, std::numeric_limits<double>::infinity());
}

double nextDown(double t)
{
    return std::nextafter(t, -std::numeric_limits<double>::infinity());
}

double quinticEase(double progress)
{
    double c = progress;
    if (!(c > 0)) {
        c = 0;
    } else if (c > 1) {
        c = 1;
    }
    return c * c * c * (c * (c * 6 - 15) + 10);
}

std::size_t lowerBound(std::span<const double> ascending, double x)
{
    std::size_t low = 0;
    std::size_t high = ascending.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (x > ascending[middle]) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::ptrdiff_t lastIndexAtOrBefore(std::span<const double> ascending, double t)
{
    return static_cast<std::ptrdiff_t>(lowerBound(ascending, nextUp(t))) - 1;
}

} // namespace kestio
