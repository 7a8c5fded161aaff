#include "KestioDomain/SceneProjection.h"

#include "KestioDomain/TimeGrid.h"
#include "RectMetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestio {

using detail::rectHeight;
using detail::rectWidth;

namespace {

constexpr double kCornerRadiusShare = 0.022;

// Holds v between the smaller and the larger of two bounds, whichever order they come in.
double clampBetween(double v, double first, double second)
{
    const double low = std::min(first, second);
    const double high = std::max(first, second);
    if (v < low) {
        return low;
    }
    if (v > high) {
        return high;
    }
    return v;
}

// Non-zero winding containment of a rounded rectangle, as a path filled by a painter would
// decide it: a convex outline, so inside the straight part of the rectangle or within the
// radius of the nearest corner's centre.
bool roundedRectContains(const Rect &rect, double radius, Point p)
{
    if (!rect.contains(p)) {
        return false;
    }
    const double left = rect.minX() + radius;
    const double right = rect.maxX() - radius;
    const double top = rect.minY() + radius;
    const double bottom = rect.maxY() - radius;
    const double cx = std::clamp(p.x, left, right);
    const double cy = std::clamp(p.y, top, bottom);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace

// Plane

Point SceneProjection::Plane::map(Point offset) const
{
    const double denominator = 1 + (k.x * offset.x + k.y * offset.y);
    return {(a * offset.x + c * offset.y) / denominator,
            (b * offset.x + d * offset.y) / denominator};
}

double SceneProjection::Plane::fit(const Rect &rect) const
{
    const Point corners[] = {{rect.minX(), rect.minY()},
                             {rect.minX(), rect.maxY()},
                             {rect.maxX(), rect.minY()},
                             {rect.maxX(), rect.maxY()}};
    double best = 1;
    for (const Point corner : corners) {
        const Point q = map({corner.x - 0.5, corner.y - 0.5});
        if (std::isnan(q.x) || std::isnan(q.y)) {
            continue;
        }
        const double s = 0.5 / std::max(std::fabs(q.x), std::fabs(q.y));
        if (std::isnan(s)) {
            continue;
        }
        best = std::min(best, s);
    }
    return best;
}

std::optional<Point> SceneProjection::Plane::point(Point mapped) const
{
    // The inverse of the linear part, as an affine inversion computes it.
    const double determinant = a * d - b * c;
    const double ia = d / determinant;
    const double ib = -b / determinant;
    const double ic = -c / determinant;
    const double id = a / determinant;
    const Point m{ia * mapped.x + ic * mapped.y, ib * mapped.x + id * mapped.y};
    const double r = 1 - (k.x * m.x + k.y * m.y);
    if (!(r > 0) || !std::isfinite(r)) {
        return std::nullopt;
    }
    return Point{m.x / r + 0.5, m.y / r + 0.5};
}

// Projection

SceneProjection::SceneProjection(const SceneTrack::CameraFrame &frame,
                                 const Rect &content,
                                 Size canvas)
    : m_crop(frame.crop)
{
    const Rect &crop = frame.crop;
    const Point f = frame.focus;
    const double w = frame.weight;
    const double width = canvas.width;
    const double height = canvas.height;

    const ZoomRotation rotation = frame.segment ? frame.segment->rotation() : ZoomRotation::front();
    if (rotation == ZoomRotation::front() || w <= 0) {
        return;
    }
    const double diagonal = std::sqrt(width * width + height * height);
    if (width <= 0 || height <= 0 || !std::isfinite(diagonal)) {
        m_missingCanvas = true;
        return;
    }

    constexpr double pi = std::numbers::pi;
    const double alpha = rotation.x() * w * pi / 180;
    const double beta = rotation.y() * w * pi / 180;
    const double gamma = rotation.z() * w * pi / 180;
    const double sa = std::sin(alpha);
    const double ca = std::cos(alpha);
    const double sb = std::sin(beta);
    const double cb = std::cos(beta);
    const double sg = std::sin(gamma);
    const double cg = std::cos(gamma);

    Plane plane;
    plane.a = cg * cb;
    plane.b = sg * cb * width / height;
    plane.c = (cg * sa * sb - sg * ca) * height / width;
    plane.d = cg * ca + sg * sa * sb;
    plane.k = {width * sb / diagonal, -height * sa * cb / diagonal};

    const double determinant = plane.a * plane.d - plane.b * plane.c;
    if (!(determinant > 0) || !std::isfinite(determinant)
        || !((std::fabs(plane.k.x) + std::fabs(plane.k.y)) / 2 < 1)) {
        return;
    }

    const double cropWidth = rectWidth(crop);
    const double cropHeight = rectHeight(crop);
    const double zoomFactor = 1 / cropWidth;
    const double e = quinticEase(zoomFactor - 1);
    const double fit = plane.fit(content);
    const double scale = (fit + (1 - fit) * e) * zoomFactor;
    const Point v{(0.5 - crop.minX()) / cropWidth, (0.5 - crop.minY()) / cropHeight};

    const Point q = plane.map({f.x - 0.5, f.y - 0.5});
    const Point projected{scale * q.x + v.x, scale * q.y + v.y};
    const Point flat{(f.x - crop.minX()) / cropWidth, (f.y - crop.minY()) / cropHeight};
    const Point fitted{fit * q.x + 0.5, fit * q.y + 0.5};
    const Point blended{projected.x + e * (flat.x - projected.x),
                        projected.y + e * (flat.y - projected.y)};
    const Point target{clampOr(clampBetween(blended.x, flat.x, fitted.x), 0, 1, 0),
                       clampOr(clampBetween(blended.y, flat.y, fitted.y), 0, 1, 0)};

    m_plane = plane;
    m_scale = scale;
    m_origin = {v.x + (target.x - projected.x), v.y + (target.y - projected.y)};
}

Point SceneProjection::project(Point canvasPoint) const
{
    if (!m_plane) {
        return {(canvasPoint.x - m_crop.minX()) / rectWidth(m_crop),
                (canvasPoint.y - m_crop.minY()) / rectHeight(m_crop)};
    }
    const Point q = m_plane->map({canvasPoint.x - 0.5, canvasPoint.y - 0.5});
    return {m_scale * q.x + m_origin.x, m_scale * q.y + m_origin.y};
}

std::optional<Point> SceneProjection::unproject(Point outputPoint) const
{
    if (!std::isfinite(outputPoint.x) || !std::isfinite(outputPoint.y) || m_missingCanvas) {
        return std::nullopt;
    }
    if (!m_plane) {
        return Point{m_crop.minX() + outputPoint.x * rectWidth(m_crop),
                     m_crop.minY() + outputPoint.y * rectHeight(m_crop)};
    }
    return m_plane->point(
        {(outputPoint.x - m_origin.x) / m_scale, (outputPoint.y - m_origin.y) / m_scale});
}

std::array<Point, 4> SceneProjection::warpCorners() const
{
    std::array<Point, 4> corners;
    for (std::size_t i = 0; i < kWarpCorners.size(); ++i) {
        corners[i] = project(kWarpCorners[i]);
    }
    return corners;
}

double SceneProjection::cornerRadius(Size size)
{
    return kCornerRadiusShare * std::min(size.width, size.height);
}

// Picking

std::optional<Point> SceneProjection::Picking::sourcePoint(Point outputPoint) const
{
    if (!Rect::unitCanvas().containsClosed(outputPoint) || projection.missingCanvas()) {
        return std::nullopt;
    }
    const std::optional<Point> c = projection.unproject(outputPoint);
    if (!c) {
        return std::nullopt;
    }
    if (content != Rect::unitCanvas() && canvas.width > 0 && canvas.height > 0) {
        const Rect framed{content.minX() * canvas.width,
                          content.minY() * canvas.height,
                          rectWidth(content) * canvas.width,
                          rectHeight(content) * canvas.height};
        const double radius = kCornerRadiusShare * std::min(rectWidth(framed), rectHeight(framed));
        if (!roundedRectContains(framed, radius, {c->x * canvas.width, c->y * canvas.height})) {
            return std::nullopt;
        }
    }
    const Rect sb = framing.sourceBounds(content);
    const Point source{(c->x - sb.minX()) / rectWidth(sb), (c->y - sb.minY()) / rectHeight(sb)};
    if (!framing.shows(source)) {
        return std::nullopt;
    }
    return source;
}

} // namespace kestio
