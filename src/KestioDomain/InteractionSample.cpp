#include "KestioDomain/InteractionSample.h"

#include <cmath>

namespace kestio {

namespace {

std::optional<Point> normalizedFocus(const std::optional<Point> &focus)
{
    // Written as positive tests so that NaN fails them.
    if (focus && focus->x >= 0 && focus->x <= 1 && focus->y >= 0 && focus->y <= 1) {
        return focus;
    }
    return std::nullopt;
}

std::optional<Rect> normalizedRegion(const std::optional<Rect> &region)
{
    if (!region) {
        return std::nullopt;
    }
    const Rect &r = *region;
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width)
        || !std::isfinite(r.size.height)) {
        return std::nullopt;
    }
    const Rect s = r.standardized();
    const double left = s.origin.x < 0 ? 0 : s.origin.x;
    const double top = s.origin.y < 0 ? 0 : s.origin.y;
    const double right = s.origin.x + s.size.width > 1 ? 1 : s.origin.x + s.size.width;
    const double bottom = s.origin.y + s.size.height > 1 ? 1 : s.origin.y + s.size.height;
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return Rect(left, top, right - left, bottom - top);
}

} // namespace

InteractionSample::InteractionSample(double time,
                                     Point point,
                                     InteractionKind kind,
                                     DemoCursorShape cursor,
                                     std::optional<Rect> region,
                                     std::optional<Point> focusPoint)
    : m_time(time)
    , m_point(point)
    , m_kind(kind)
    , m_cursor(cursor)
    , m_region(normalizedRegion(region))
    , m_focusPoint(normalizedFocus(focusPoint))
{}

std::string_view rawValue(DemoCursorShape shape)
{
    switch (shape) {
    case DemoCursorShape::Arrow:
        return "arrow";
    case DemoCursorShape::Hand:
        return "hand";
    case DemoCursorShape::IBeam:
        return "iBeam";
    }
    return {};
}

std::optional<DemoCursorShape> demoCursorShapeFromRawValue(std::string_view raw)
{
    for (DemoCursorShape shape : kAllDemoCursorShapes) {
        if (rawValue(shape) == raw) {
            return shape;
        }
    }
    return std::nullopt;
}

} // namespace kestio
