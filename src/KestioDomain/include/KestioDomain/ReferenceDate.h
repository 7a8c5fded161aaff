#pragma once

#include <chrono>

namespace kestio {

// Dates in documents and messages are seconds since 2001-01-01 00:00:00 UTC.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

inline double secondsSinceReferenceDate(std::chrono::system_clock::time_point t)
{
    const std::chrono::duration<double> unix = t.time_since_epoch();
    return unix.count() - kReferenceDateUnixSeconds;
}

inline std::chrono::system_clock::time_point dateFromReferenceSeconds(double seconds)
{
    const std::chrono::duration<double> unix(seconds + kReferenceDateUnixSeconds);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(unix));
}

} // namespace kestio
