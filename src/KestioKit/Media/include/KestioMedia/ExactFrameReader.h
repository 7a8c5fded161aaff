#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace kestio {

enum class ExactFrameMode {
    Rgb,  // 8-bit R, G, B per pixel
    Grey, // 8-bit luma per pixel
};

// One decoded picture of the first video track, upright, with the time it begins.
struct ExactFrame
{
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row
    ExactFrameMode mode = ExactFrameMode::Rgb;
    std::vector<std::uint8_t> bytes;
    // The frame's presentation time minus the track's start: exact in the stream's time
    // base as `numerator`/`denominator` seconds, and as the nearest double.
    std::int64_t offsetNumerator = 0;
    std::int64_t offsetDenominator = 1;
    double offsetSeconds = 0;
};

// Reads the frame shown at an exact time of a movie's first video track: the last frame
// whose presentation time lies from the track's start up to the target, both included,
// compared in the stream's own time base with integer arithmetic, never in doubles, so a
// frame that starts between two nanoseconds is never taken for the later one. The track's
// start is its first presentation time after edit lists. Colours follow the stream's
// matrix and range; the display matrix's rotation is applied.
//
// Used by one thread at a time (never the main one: it decodes); owns its demuxer and
// decoder, kept open between reads.
class ExactFrameReader final
{
public:
    // Throws MediaError when the file cannot be read or holds no video track.
    explicit ExactFrameReader(const std::filesystem::path &path);
    ~ExactFrameReader();
    ExactFrameReader(const ExactFrameReader &) = delete;
    ExactFrameReader &operator=(const ExactFrameReader &) = delete;

    // Seconds to whole nanoseconds, computed exactly from the double's binary value with
    // halves rounded away from zero. Throws MediaError for non-finite values and values
    // beyond ±10^9 s.
    static std::int64_t nanosecondsFromSeconds(double seconds);

    // The frame at the track's start plus `nanoseconds`. Throws MediaError for a negative
    // offset, a target at or past the track's end, and when no frame starts at or before it.
    ExactFrame frameAt(std::int64_t nanoseconds, ExactFrameMode mode = ExactFrameMode::Rgb);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio
