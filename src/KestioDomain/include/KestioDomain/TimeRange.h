#pragma once

#include <vector>

namespace kestio {

// A half-open interval [lower, upper) of seconds. Readers refuse lower > upper; code
// that builds ranges keeps lower <= upper itself.
struct TimeRange
{
    double lower = 0;
    double upper = 0;

    double length() const { return upper - lower; }
    bool isEmpty() const { return lower == upper; }
    bool contains(double t) const { return lower <= t && t < upper; }
    // The closed test some callers need at the far edge.
    bool containsClosed(double t) const { return lower <= t && t <= upper; }
    bool overlaps(const TimeRange &other) const
    {
        return lower < other.upper && other.lower < upper;
    }

    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};

// Stable sort by lower bound, empty ranges dropped, overlapping or touching ranges
// joined. No grid is applied.
std::vector<TimeRange> merged(std::vector<TimeRange> ranges);

} // namespace kestio
