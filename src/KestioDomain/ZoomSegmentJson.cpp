#include "KestioDomain/ZoomSegment.h"

namespace kestio {

Json toJson(const ZoomPosition &position)
{
    if (const auto &point = position.fixedPoint()) {
        Json payload = Json::object();
        payload["_0"] = json::fromPoint(*point);
        return json::makeCase("fixed", std::move(payload));
    }
    return json::makeCase("followCursor");
}

ZoomPosition zoomPositionFromJson(const Json &json)
{
    const json::EnumCase found = json::readCase(json, {"followCursor", "fixed"});
    if (found.index == 0) {
        return ZoomPosition::followCursor();
    }
    return ZoomPosition::fixed(json::toPoint(json::payloadValue(*found.payload, 0), "fixed"));
}

Json toJson(const ZoomRotation &rotation)
{
    Json json = Json::object();
    json["x"] = rotation.x();
    json["y"] = rotation.y();
    json["z"] = rotation.z();
    return json;
}

ZoomRotation zoomRotationFromJson(const Json &json)
{
    json::requireObject(json, "rotation");
    return ZoomRotation(json::readDouble(json, "x"),
                        json::readDouble(json, "y"),
                        json::readDouble(json, "z"));
}

Json toJson(const ZoomSegment &zoom)
{
    Json json = Json::object();
    json["id"] = json::fromUuid(zoom.id());
    json["sourceRange"] = json::fromRange(zoom.sourceRange());
    json["position"] = toJson(zoom.position());
    if (zoom.depth()) {
        json["depth"] = *zoom.depth();
    }
    if (!zoom.rotation().isFront()) {
        json["rotation"] = toJson(zoom.rotation());
    }
    return json;
}

ZoomSegment zoomSegmentFromJson(const Json &json)
{
    json::requireObject(json, "ZoomSegment");
    const Uuid id = json::toUuid(json::requireMember(json, "id"), "id");
    const TimeRange range = json::toRange(json::requireMember(json, "sourceRange"), "sourceRange");
    const ZoomPosition position = zoomPositionFromJson(json::requireMember(json, "position"));
    const std::optional<double> depth = json::readOptionalDouble(json, "depth");
    // A tilt that cannot be read must not cost the user the zoom itself.
    ZoomRotation rotation;
    if (const Json *found = json::member(json, "rotation")) {
        try {
            rotation = zoomRotationFromJson(*found);
        } catch (const JsonError &) {
            rotation = ZoomRotation::front();
        }
    }
    return ZoomSegment(id, range, position, depth, rotation);
}

} // namespace kestio
