#pragma once

#include <KestioMedia/MovieComposition.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestio {

// Which audio track of an edited movie plays at which level. A plain value.
struct AudioPlan
{
    std::optional<std::uint32_t> sourceID; // the source's own audio; none when left out
    double sourceVolume = 1;               // 0…1; 1 when sourceID is absent
    std::optional<std::uint32_t> musicID;  // recorded, not consulted by the mix
    std::optional<std::uint32_t> cueID;    // the synthesized sounds

    // The level of each of the composition's audio tracks, in order, or none when the
    // movie has at most one audio track and no source track below full level (every track
    // then plays at 1): the sounds at 1, the source audio at its level, anything else (the
    // music) at 0.5.
    std::optional<std::vector<double>> mix(const MovieComposition &asset) const;

    // The composition's audio inputs at the levels of mix().
    std::vector<AudioInput> mixedInputs(const MovieComposition &asset) const;

    friend bool operator==(const AudioPlan &, const AudioPlan &) = default;
};

} // namespace kestio
