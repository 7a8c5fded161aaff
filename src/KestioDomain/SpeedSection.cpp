#include "KestioDomain/SpeedSection.h"

namespace kestio {

double rawValue(PlaybackSpeed speed)
{
    switch (speed) {
    case PlaybackSpeed::Quarter:
        return 0.25;
    case PlaybackSpeed::Half:
        return 0.5;
    case PlaybackSpeed::ThreeQuarters:
        return 0.75;
    case PlaybackSpeed::Normal:
        return 1;
    case PlaybackSpeed::OneAndAQuarter:
        return 1.25;
    case PlaybackSpeed::OneAndAHalf:
        return 1.5;
    case PlaybackSpeed::Double:
        return 2;
    case PlaybackSpeed::Triple:
        return 3;
    case PlaybackSpeed::Quadruple:
        return 4;
    }
    return 1;
}

std::optional<PlaybackSpeed> playbackSpeedFromRawValue(double factor)
{
    for (PlaybackSpeed speed : kAllPlaybackSpeeds) {
        if (rawValue(speed) == factor) {
            return speed;
        }
    }
    return std::nullopt;
}

} // namespace kestio
