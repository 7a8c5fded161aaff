#include "KestioDomain/ZoomSegment.h"

#include <cmath>

namespace kestio {

namespace {

// The largest double below one half: adding it before truncating rounds halves away from
// zero without carrying 0.49999999999999994 up to 1, as floor(v + 0.5) would.
constexpr double kJustBelowHalf = 0.49999999999999994;

bool isFinitePoint(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

ZoomPosition clampedFixed(Point p)
{
    return ZoomPosition::fixed({clampOr(p.x, 0, 1, 0), clampOr(p.y, 0, 1, 0)});
}

double clampedDepth(double depth)
{
    return clampOr(depth, kMinimumZoomDepth, kMaximumZoomDepth, kMinimumZoomDepth);
}

} // namespace

ZoomRotation::AxisRange ZoomRotation::range(Axis axis)
{
    switch (axis) {
    case Axis::X:
    case Axis::Y:
        return {-30, 30};
    case Axis::Z:
        return {-15, 15};
    }
    return {0, 0};
}

double ZoomRotation::normalized(Axis axis, double degrees)
{
    const double rounded = std::trunc(degrees + std::copysign(kJustBelowHalf, degrees));
    const AxisRange r = range(axis);
    return clampOr(rounded, r.lower, r.upper, 0);
}

ZoomRotation::ZoomRotation(double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return;
    }
    m_x = normalized(Axis::X, x);
    m_y = normalized(Axis::Y, y);
    m_z = normalized(Axis::Z, z);
}

const std::array<ZoomRotation, 9> &ZoomRotation::presets()
{
    static const std::array<ZoomRotation, 9> kPresets = {ZoomRotation(-12, 18, 0),
                                                         ZoomRotation(-12, 0, 0),
                                                         ZoomRotation(-12, -18, 0),
                                                         ZoomRotation(0, 18, 0),
                                                         ZoomRotation(0, 0, 0),
                                                         ZoomRotation(0, -18, 0),
                                                         ZoomRotation(12, 18, 0),
                                                         ZoomRotation(12, 0, 0),
                                                         ZoomRotation(12, -18, 0)};
    return kPresets;
}

double ZoomRotation::operator[](Axis axis) const
{
    switch (axis) {
    case Axis::X:
        return m_x;
    case Axis::Y:
        return m_y;
    case Axis::Z:
        return m_z;
    }
    return 0;
}

ZoomRotation ZoomRotation::setting(Axis axis, double degrees) const
{
    if (!std::isfinite(degrees)) {
        return *this;
    }
    return ZoomRotation(axis == Axis::X ? degrees : m_x,
                        axis == Axis::Y ? degrees : m_y,
                        axis == Axis::Z ? degrees : m_z);
}

std::string_view rawValue(ZoomRotation::Axis axis)
{
    switch (axis) {
    case ZoomRotation::Axis::X:
        return "x";
    case ZoomRotation::Axis::Y:
        return "y";
    case ZoomRotation::Axis::Z:
        return "z";
    }
    return {};
}

std::optional<ZoomRotation::Axis> zoomRotationAxisFromRawValue(std::string_view raw)
{
    for (ZoomRotation::Axis axis : ZoomRotation::kAllAxes) {
        if (rawValue(axis) == raw) {
            return axis;
        }
    }
    return std::nullopt;
}

ZoomSegment::ZoomSegment(Uuid id,
                         TimeRange sourceRange,
                         ZoomPosition position,
                         std::optional<double> depth,
                         ZoomRotation rotation)
    : m_id(id)
    , m_sourceRange(sourceRange)
    , m_rotation(rotation)
{
    if (const auto &point = position.fixedPoint(); point && isFinitePoint(*point)) {
        m_position = clampedFixed(*point);
    }
    if (depth && std::isfinite(*depth)) {
        m_depth = clampedDepth(*depth);
    }
}

void ZoomSegment::setPosition(const ZoomPosition &position)
{
    const auto &point = position.fixedPoint();
    if (!point) {
        m_position = ZoomPosition::followCursor();
    } else if (isFinitePoint(*point)) {
        m_position = clampedFixed(*point);
    }
}

void ZoomSegment::setDepth(std::optional<double> depth)
{
    if (!depth) {
        m_depth.reset();
    } else if (std::isfinite(*depth)) {
        m_depth = clampedDepth(*depth);
    }
}

} // namespace kestio
