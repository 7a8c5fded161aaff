#pragma once

#include <KestioDomain/Json.h>

#include <array>
#include <optional>

// The speed at which footage plays from a source time on, until the next section starts.
// Plain values stored in the edit decisions.
namespace kestio {

enum class PlaybackSpeed {
    Quarter,
    Half,
    ThreeQuarters,
    Normal,
    OneAndAQuarter,
    OneAndAHalf,
    Double,
    Triple,
    Quadruple,
};
inline constexpr std::array<PlaybackSpeed, 9> kAllPlaybackSpeeds = {PlaybackSpeed::Quarter,
                                                                    PlaybackSpeed::Half,
                                                                    PlaybackSpeed::ThreeQuarters,
                                                                    PlaybackSpeed::Normal,
                                                                    PlaybackSpeed::OneAndAQuarter,
                                                                    PlaybackSpeed::OneAndAHalf,
                                                                    PlaybackSpeed::Double,
                                                                    PlaybackSpeed::Triple,
                                                                    PlaybackSpeed::Quadruple};

// The speed factor.
double rawValue(PlaybackSpeed speed);
// The speed whose factor equals `factor` exactly; none for anything else, NaN included.
std::optional<PlaybackSpeed> playbackSpeedFromRawValue(double factor);

struct SpeedSection
{
    // The section's identity: no two sections of one timeline share a start.
    double sourceStart = 0;
    PlaybackSpeed speed = PlaybackSpeed::Normal;

    double id() const { return sourceStart; }

    friend bool operator==(const SpeedSection &, const SpeedSection &) = default;
};

// Readers throw JsonError; a speed that is not one of the nine factors is refused.
Json toJson(PlaybackSpeed speed);
PlaybackSpeed playbackSpeedFromJson(const Json &json);
Json toJson(const SpeedSection &section);
SpeedSection speedSectionFromJson(const Json &json);

} // namespace kestio
