#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/InteractionSample.h>
#include <KestioDomain/SceneTrack.h>
#include <KestioDomain/ZoomSegment.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

// Builders and printers shared by the camera, framing and projection tests.
namespace kestio {

inline void PrintTo(const Point &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const Size &s, std::ostream *os)
{
    *os << s.width << " x " << s.height;
}
inline void PrintTo(const Rect &r, std::ostream *os)
{
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height
        << ")";
}
inline void PrintTo(const SceneTrack::Focus &f, std::ostream *os)
{
    *os << "focus " << f.start << "..." << f.end << " ";
    PrintTo(f.bounds, os);
}
inline void PrintTo(const SceneTrack::CameraCue &c, std::ostream *os)
{
    *os << "cue " << c.time << " ";
    if (c.subject) {
        PrintTo(*c.subject, os);
    } else {
        *os << "release";
    }
}

namespace test {

inline InteractionSample at(double time,
                            InteractionKind kind,
                            Point point,
                            std::optional<Point> focusPoint = std::nullopt,
                            std::optional<Rect> region = std::nullopt)
{
    return InteractionSample(time, point, kind, DemoCursorShape::Arrow, region, focusPoint);
}
inline InteractionSample move(double time, Point p)
{
    return at(time, InteractionKind::Move, p);
}
inline InteractionSample click(double time, Point p)
{
    return at(time, InteractionKind::Click, p);
}
inline InteractionSample drag(double time, Point p)
{
    return at(time, InteractionKind::Drag, p);
}
inline InteractionSample release(double time, Point p, std::optional<Point> focus = std::nullopt)
{
    return at(time, InteractionKind::Release, p, focus);
}
inline InteractionSample hidden(double time, Point p)
{
    return at(time, InteractionKind::Hidden, p);
}
inline InteractionSample typing(double time, Point p, std::optional<Point> caret)
{
    return at(time, InteractionKind::Typing, p, caret);
}

inline ZoomSegment zoom(double lower,
                        double upper,
                        ZoomPosition position = ZoomPosition::followCursor(),
                        std::optional<double> depth = std::nullopt,
                        ZoomRotation rotation = ZoomRotation::front())
{
    return ZoomSegment(Uuid::random(), TimeRange{lower, upper}, position, depth, rotation);
}

inline SceneTrack makeTrack(const std::vector<InteractionSample> &samples,
                            TimeRange range,
                            std::optional<InteractionSample> prior = std::nullopt,
                            const std::vector<ZoomSegment> &zooms = {})
{
    return SceneTrack(samples, range, prior, zooms);
}

inline void expectRectNear(const Rect &actual, const Rect &expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

inline void expectPointNear(const Point &actual, const Point &expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace test
} // namespace kestio
