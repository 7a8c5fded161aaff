#include "KestioDomain/SpeedSection.h"

namespace kestio {

Json toJson(PlaybackSpeed speed)
{
    return Json(rawValue(speed));
}

PlaybackSpeed playbackSpeedFromJson(const Json &json)
{
    const double factor = json::toDouble(json, "speed");
    const auto speed = playbackSpeedFromRawValue(factor);
    if (!speed) {
        throw JsonError("Cannot initialize PlaybackSpeed from invalid Double value "
                        + formatJsonNumber(factor) + ".");
    }
    return *speed;
}

Json toJson(const SpeedSection &section)
{
    Json json = Json::object();
    json["sourceStart"] = section.sourceStart;
    json["speed"] = toJson(section.speed);
    return json;
}

SpeedSection speedSectionFromJson(const Json &json)
{
    json::requireObject(json, "SpeedSection");
    const double start = json::readDouble(json, "sourceStart");
    return {start, playbackSpeedFromJson(json::requireMember(json, "speed"))};
}

} // namespace kestio
