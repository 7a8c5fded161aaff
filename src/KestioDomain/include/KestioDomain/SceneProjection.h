#pragma once

#include <KestioDomain/BrowserFraming.h>
#include <KestioDomain/Geometry.h>
#include <KestioDomain/SceneTrack.h>

#include <array>
#include <optional>

namespace kestio {

// Maps the canvas of one output frame (the background with the captured frame in its
// content rectangle, unit coordinates, origin top left) onto the output picture, flat by the
// camera crop or as a tilted plane seen in perspective, and back. The renderer warps with
// `project`, the editor's picking runs `unproject`, so both see the same numbers. An
// immutable value built per frame; read from any thread; owns nothing.
class SceneProjection final
{
public:
    // The canvas as a rotated plane: P(u) = linear(u) / (1 + k.u) for a canvas offset u from
    // the centre, linear(u) = (a.u.x + c.u.y, b.u.x + d.u.y).
    struct Plane
    {
        double a = 1;
        double b = 0;
        double c = 0;
        double d = 1;
        Point k;

        // P of a canvas offset from (0.5, 0.5).
        Point map(Point offset) const;
        // The largest scale, at most 1, that keeps the rectangle's mapped corners inside the
        // output.
        double fit(const Rect &rect) const;
        // The canvas point whose P is `mapped`; none behind the viewer or at infinity.
        std::optional<Point> point(Point mapped) const;

        friend bool operator==(const Plane &, const Plane &) = default;
    };

    // Turns a point of the preview picture back into a point of the captured frame. Built
    // on the main thread for the frame under the playhead; holds copies of what it needs.
    struct Picking;

    // The canvas corners whose projections feed the renderer's perspective warp, in the
    // warp's order: top left, top right, bottom left, bottom right.
    static constexpr std::array<Point, 4> kWarpCorners = {Point{0, 0},
                                                          Point{1, 0},
                                                          Point{0, 1},
                                                          Point{1, 1}};

    // The flat projection of the whole canvas.
    SceneProjection() = default;
    // `content` is the background's content rectangle (not the source bounds); `canvas` the
    // canvas size in pixels.
    SceneProjection(const SceneTrack::CameraFrame &frame, const Rect &content, Size canvas);

    // Canvas point to output point, both normalized. Always answers.
    Point project(Point canvasPoint) const;
    // Output point to canvas point; none for a non-finite point, an unusable canvas, or a
    // point the tilted plane does not reach.
    std::optional<Point> unproject(Point outputPoint) const;
    // `project` of each of kWarpCorners, in that order.
    std::array<Point, 4> warpCorners() const;

    bool isTilted() const { return m_plane.has_value(); }
    const Rect &crop() const { return m_crop; }
    const std::optional<Plane> &plane() const { return m_plane; }
    // The frame asked for a tilt but the canvas size was unusable.
    bool missingCanvas() const { return m_missingCanvas; }
    double scale() const { return m_scale; }
    Point origin() const { return m_origin; }

    // The framed movie's corner radius for a size: 0.022 of its shorter side.
    static double cornerRadius(Size size);

    friend bool operator==(const SceneProjection &, const SceneProjection &) = default;

private:
    Rect m_crop = Rect::unitCanvas();
    std::optional<Plane> m_plane;
    bool m_missingCanvas = false;
    double m_scale = 1;
    Point m_origin;
};

struct SceneProjection::Picking
{
    SceneProjection projection;
    // The framing in force for the picked frame.
    BrowserFraming framing;
    // The background's content rectangle on the unit canvas.
    Rect content = Rect::unitCanvas();
    // The canvas size in pixels.
    Size canvas;

    // A point of the preview picture (normalized) to a point of the captured frame; none off
    // the framed movie, in its rounded corners, on hidden chrome or outside the page.
    std::optional<Point> sourcePoint(Point outputPoint) const;

    friend bool operator==(const Picking &, const Picking &) = default;
};

} // namespace kestio
