#include "KestioDomain/InteractionSample.h"

namespace kestio {

namespace {

std::string_view caseName(InteractionKind kind)
{
    switch (kind) {
    case InteractionKind::Move:
        return "move";
    case InteractionKind::Click:
        return "click";
    case InteractionKind::Drag:
        return "drag";
    case InteractionKind::Release:
        return "release";
    case InteractionKind::Typing:
        return "typing";
    case InteractionKind::Selection:
        return "selection";
    case InteractionKind::Hidden:
        return "hidden";
    }
    return {};
}

} // namespace

Json toJson(InteractionKind kind)
{
    return json::makeCase(caseName(kind));
}

InteractionKind interactionKindFromJson(const Json &json)
{
    const json::EnumCase found =
        json::readCase(json, {"move", "click", "drag", "release", "typing", "selection", "hidden"});
    return kAllInteractionKinds[found.index];
}

Json toJson(DemoCursorShape shape)
{
    return Json(std::string(rawValue(shape)));
}

DemoCursorShape demoCursorShapeFromJson(const Json &json)
{
    const std::string raw = json::toString(json, "cursor");
    const auto shape = demoCursorShapeFromRawValue(raw);
    if (!shape) {
        throw JsonError("Cannot initialize DemoCursorShape from invalid String value " + raw + ".");
    }
    return *shape;
}

Json toJson(const InteractionSample &sample)
{
    Json json = Json::object();
    json["time"] = sample.time();
    json["point"] = json::fromPoint(sample.point());
    json["kind"] = toJson(sample.kind());
    json["cursor"] = toJson(sample.cursor());
    if (sample.region()) {
        json["region"] = json::fromRect(*sample.region());
    }
    if (sample.focusPoint()) {
        json["focusPoint"] = json::fromPoint(*sample.focusPoint());
    }
    return json;
}

InteractionSample interactionSampleFromJson(const Json &json)
{
    json::requireObject(json, "InteractionSample");
    const double time = json::readDouble(json, "time");
    const Point point = json::toPoint(json::requireMember(json, "point"), "point");
    const InteractionKind kind = interactionKindFromJson(json::requireMember(json, "kind"));
    const DemoCursorShape cursor = demoCursorShapeFromJson(json::requireMember(json, "cursor"));
    std::optional<Rect> region;
    if (const Json *found = json::member(json, "region")) {
        region = json::toRect(*found, "region");
    }
    std::optional<Point> focusPoint;
    if (const Json *found = json::member(json, "focusPoint")) {
        focusPoint = json::toPoint(*found, "focusPoint");
    }
    return InteractionSample(time, point, kind, cursor, region, focusPoint);
}

} // namespace kestio
