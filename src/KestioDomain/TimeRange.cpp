#include "KestioDomain/TimeRange.h"

#include <algorithm>

namespace kestio {

std::vector<TimeRange> merged(std::vector<TimeRange> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(), [](const TimeRange &a, const TimeRange &b) {
        return a.lower < b.lower;
    });
    std::vector<TimeRange> result;
    result.reserve(ranges.size());
    for (const TimeRange &range : ranges) {
        if (range.lower == range.upper) {
            continue;
        }
        if (!result.empty() && range.lower <= result.back().upper) {
            result.back().upper = std::max(result.back().upper, range.upper);
        } else {
            result.push_back(range);
        }
    }
    return result;
}

} // namespace kestio
