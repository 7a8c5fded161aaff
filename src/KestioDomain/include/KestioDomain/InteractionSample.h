#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/Json.h>

#include <array>
#include <optional>
#include <string_view>

// One entry of the interaction log recorded with a take, in source time and unit-canvas
// coordinates. A plain value, made by capture on the main thread and read everywhere as a
// copy; its optional geometry is normalized on construction and on reading, so consumers can
// rely on it.
namespace kestio {

enum class InteractionKind {
    Move,
    Click,
    Drag,
    Release,
    Typing,
    Selection,
    Hidden,
};
inline constexpr std::array<InteractionKind, 7> kAllInteractionKinds = {InteractionKind::Move,
                                                                        InteractionKind::Click,
                                                                        InteractionKind::Drag,
                                                                        InteractionKind::Release,
                                                                        InteractionKind::Typing,
                                                                        InteractionKind::Selection,
                                                                        InteractionKind::Hidden};

// False only for the text samples, typing and selection.
constexpr bool isPointerEvent(InteractionKind kind)
{
    return kind != InteractionKind::Typing && kind != InteractionKind::Selection;
}

enum class DemoCursorShape {
    Arrow,
    Hand,
    IBeam,
};
inline constexpr std::array<DemoCursorShape, 3> kAllDemoCursorShapes = {DemoCursorShape::Arrow,
                                                                        DemoCursorShape::Hand,
                                                                        DemoCursorShape::IBeam};

std::string_view rawValue(DemoCursorShape shape);
// Exact, case-sensitive matches only.
std::optional<DemoCursorShape> demoCursorShapeFromRawValue(std::string_view raw);

class InteractionSample final
{
public:
    InteractionSample() = default;
    // A region survives only when finite; it is standardized and cut to the unit canvas and
    // dropped when nothing of positive size is left. A focus point survives only inside the
    // closed unit square. Everything else is stored unchanged.
    InteractionSample(double time,
                      Point point,
                      InteractionKind kind,
                      DemoCursorShape cursor,
                      std::optional<Rect> region = std::nullopt,
                      std::optional<Point> focusPoint = std::nullopt);

    double time() const { return m_time; }
    // May lie outside the unit canvas when the pointer was beyond the captured frame.
    Point point() const { return m_point; }
    InteractionKind kind() const { return m_kind; }
    DemoCursorShape cursor() const { return m_cursor; }
    const std::optional<Rect> &region() const { return m_region; }
    const std::optional<Point> &focusPoint() const { return m_focusPoint; }

    friend bool operator==(const InteractionSample &, const InteractionSample &) = default;

private:
    double m_time = 0;
    Point m_point;
    InteractionKind m_kind = InteractionKind::Move;
    DemoCursorShape m_cursor = DemoCursorShape::Arrow;
    std::optional<Rect> m_region;
    std::optional<Point> m_focusPoint;
};

// JSON forms. Readers throw JsonError; the sample reader normalizes like the constructor.
Json toJson(InteractionKind kind);
InteractionKind interactionKindFromJson(const Json &json);
Json toJson(DemoCursorShape shape);
DemoCursorShape demoCursorShapeFromJson(const Json &json);
Json toJson(const InteractionSample &sample);
InteractionSample interactionSampleFromJson(const Json &json);

} // namespace kestio
