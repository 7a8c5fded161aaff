#include "KestioDomain/SubtitleSegment.h"

namespace kestio {

Json toJson(const SubtitleSegment &subtitle)
{
    Json json = Json::object();
    json["id"] = json::fromUuid(subtitle.id());
    json["sourceRange"] = json::fromRange(subtitle.sourceRange());
    json["text"] = subtitle.text();
    return json;
}

SubtitleSegment subtitleSegmentFromJson(const Json &json)
{
    json::requireObject(json, "SubtitleSegment");
    const Uuid id = json::toUuid(json::requireMember(json, "id"), "id");
    const TimeRange range = json::toRange(json::requireMember(json, "sourceRange"), "sourceRange");
    SubtitleSegment subtitle(id, range);
    subtitle.setText(json::readString(json, "text"));
    return subtitle;
}

} // namespace kestio
