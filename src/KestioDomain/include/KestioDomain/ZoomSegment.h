#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>

#include <array>
#include <concepts>
#include <optional>
#include <string_view>

// One item of the zoom lane: over a source range the camera zooms in on a fixed point or on
// the pointer, at its own depth or the movie's default, optionally tilted. Plain values;
// every constructor and setter normalizes instead of failing, so a stored zoom is always in
// range.
namespace kestio {

// What the timeline's generic placing, moving and trimming reads of zoom and subtitle items.
template<typename T>
concept SourceAnchored = requires(const T &item)
{
    {
        item.id()
        } -> std::convertible_to<Uuid>;
    {
        item.sourceRange()
        } -> std::convertible_to<TimeRange>;
};

inline constexpr double kMinimumZoomDepth = 1.0;
inline constexpr double kMaximumZoomDepth = 4.0;

// The zoom's centre: the recorded pointer, or a fixed point of the captured frame.
class ZoomPosition final
{
public:
    // Follows the cursor.
    ZoomPosition() = default;
    static ZoomPosition followCursor() { return {}; }
    static ZoomPosition fixed(Point point) { return ZoomPosition(point); }

    bool isFollowCursor() const { return !m_fixed.has_value(); }
    // The fixed point, or none when following the cursor.
    const std::optional<Point> &fixedPoint() const { return m_fixed; }

    friend bool operator==(const ZoomPosition &, const ZoomPosition &) = default;

private:
    explicit ZoomPosition(Point point)
        : m_fixed(point)
    {}

    std::optional<Point> m_fixed;
};

// A tilt in whole degrees about three axes, each within its axis's range.
class ZoomRotation final
{
public:
    enum class Axis {
        X,
        Y,
        Z,
    };
    static constexpr std::array<Axis, 3> kAllAxes = {Axis::X, Axis::Y, Axis::Z};

    struct AxisRange
    {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const AxisRange &, const AxisRange &) = default;
    };
    static AxisRange range(Axis axis);
    // Rounded to whole degrees, halves away from zero, then held within the axis's range.
    // NaN gives 0.
    static double normalized(Axis axis, double degrees);

    // No tilt.
    ZoomRotation() = default;
    // Any non-finite angle gives front; otherwise each angle is normalized by its axis.
    ZoomRotation(double x, double y, double z);

    static ZoomRotation front() { return {}; }
    // The nine tilts the inspector offers, rows of x = -12, 0, 12 with y = 18, 0, -18.
    static const std::array<ZoomRotation, 9> &presets();

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double operator[](Axis axis) const;
    bool isFront() const { return m_x == 0 && m_y == 0 && m_z == 0; }

    // A copy with one angle replaced; a non-finite angle leaves the rotation unchanged.
    ZoomRotation setting(Axis axis, double degrees) const;

    friend bool operator==(const ZoomRotation &, const ZoomRotation &) = default;

private:
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
};

std::string_view rawValue(ZoomRotation::Axis axis);
std::optional<ZoomRotation::Axis> zoomRotationAxisFromRawValue(std::string_view raw);

class ZoomSegment final
{
public:
    ZoomSegment() = default;
    // Stores id, range and rotation as given. A fixed point with a non-finite coordinate
    // becomes cursor following, a finite one is clamped to the unit square; a non-finite
    // depth becomes none, a finite one is clamped to 1...4.
    ZoomSegment(Uuid id,
                TimeRange sourceRange,
                ZoomPosition position = ZoomPosition::followCursor(),
                std::optional<double> depth = std::nullopt,
                ZoomRotation rotation = ZoomRotation::front());

    const Uuid &id() const { return m_id; }
    const TimeRange &sourceRange() const { return m_sourceRange; }
    const ZoomPosition &position() const { return m_position; }
    // None means the movie's default depth applies.
    const std::optional<double> &depth() const { return m_depth; }
    const ZoomRotation &rotation() const { return m_rotation; }

    void setSourceRange(TimeRange range) { m_sourceRange = range; }
    void setRotation(ZoomRotation rotation) { m_rotation = rotation; }
    // Unlike the constructor, the setters ignore a non-finite input and keep the current
    // value.
    void setPosition(const ZoomPosition &position);
    void setDepth(std::optional<double> depth);

    friend bool operator==(const ZoomSegment &, const ZoomSegment &) = default;

private:
    Uuid m_id;
    TimeRange m_sourceRange;
    ZoomPosition m_position;
    std::optional<double> m_depth;
    ZoomRotation m_rotation;
};

static_assert(SourceAnchored<ZoomSegment>);

// Readers throw JsonError. The zoom reader never fails on its rotation: an unreadable one
// reads as front.
Json toJson(const ZoomPosition &position);
ZoomPosition zoomPositionFromJson(const Json &json);
Json toJson(const ZoomRotation &rotation);
ZoomRotation zoomRotationFromJson(const Json &json);
Json toJson(const ZoomSegment &zoom);
ZoomSegment zoomSegmentFromJson(const Json &json);

} // namespace kestio
