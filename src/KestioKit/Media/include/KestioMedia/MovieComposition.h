#pragma once

#include <KestioMedia/MediaTime.h>
#include <KestioMedia/MovieSource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kestio {

// One kept piece of the source placed on the output: the source range plays over the
// output range, sped up or slowed down linearly when the two lengths differ. Source
// times are the demuxer's (they include the track's start time).
struct CompositionClip
{
    TickRange source;
    TickRange output;

    friend bool operator==(const CompositionClip &, const CompositionClip &) = default;
};

// One audio file's contribution to the mix: pieces of one of its tracks at one level.
// A piece whose source and output lengths differ is time-stretched keeping its pitch.
struct AudioInput
{
    std::filesystem::path path;
    int streamIndex = -1;
    std::vector<CompositionClip> pieces;
    double level = 1;
    std::uint32_t trackID = 0; // the composition's identifier of this audio track

    friend bool operator==(const AudioInput &, const AudioInput &) = default;
};

// The edited movie as time ranges over one untouched source: building it decodes nothing.
// A plain value, read-only once built and shared by the preview and every export.
struct MovieComposition
{
    MovieSource source;
    VideoTrack video;
    std::uint32_t videoTrackID = 1;
    std::vector<CompositionClip> clips; // in output order, without gaps
    std::vector<AudioInput> audio;

    // The output length: the end of the last clip.
    Ticks duration() const;

    // The clip playing at an output time, or none outside [0, duration).
    std::optional<std::size_t> clipIndex(Ticks outputTime) const;

    // The source time shown at an output time: rounded down to a tick, so a frame is never
    // chosen early; none outside [0, duration).
    std::optional<Ticks> sourceTime(Ticks outputTime) const;

    // The number of 30 fps output frames: one per started 1/30 s of the duration.
    std::int64_t outputFrameCount() const;
};

} // namespace kestio
