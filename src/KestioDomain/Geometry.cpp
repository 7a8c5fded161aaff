#include "KestioDomain/Geometry.h"

#include <cmath>

namespace kestio {

double maxIgnoringNaN(double a, double b)
{
    if (std::isnan(a)) {
        return b;
    }
    if (std::isnan(b)) {
        return a;
    }
    return a < b ? b : a;
}

double minIgnoringNaN(double a, double b)
{
    if (std::isnan(a)) {
        return b;
    }
    if (std::isnan(b)) {
        return a;
    }
    return b < a ? b : a;
}

double clampOr(double v, double low, double high, double nanValue)
{
    if (std::isnan(v)) {
        return nanValue;
    }
    if (v < low) {
        return low;
    }
    if (v > high) {
        return high;
    }
    return v;
}

double Rect::minX() const
{
    return size.width < 0 ? origin.x + size.width : origin.x;
}

double Rect::maxX() const
{
    return size.width < 0 ? origin.x : origin.x + size.width;
}

double Rect::minY() const
{
    return size.height < 0 ? origin.y + size.height : origin.y;
}

double Rect::maxY() const
{
    return size.height < 0 ? origin.y : origin.y + size.height;
}

double Rect::width() const
{
    return isNull() ? 0 : std::fabs(size.width);
}

double Rect::height() const
{
    return isNull() ? 0 : std::fabs(size.height);
}

bool Rect::isNull() const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    return origin.x == inf || origin.y == inf;
}

bool Rect::isEmpty() const
{
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const
{
    if (isNull()) {
        return *this;
    }
    return {minX(), minY(), std::fabs(size.width), std::fabs(size.height)};
}

bool Rect::contains(Point p) const
{
    if (isNull()) {
        return false;
    }
    return minX() <= p.x && p.x < maxX() && minY() <= p.y && p.y < maxY();
}

bool Rect::containsClosed(Point p) const
{
    if (isNull()) {
        return false;
    }
    return minX() <= p.x && p.x <= maxX() && minY() <= p.y && p.y <= maxY();
}

bool Rect::contains(const Rect &other) const
{
    if (isNull() || other.isNull()) {
        return false;
    }
    return minX() <= other.minX() && other.maxX() <= maxX() && minY() <= other.minY()
           && other.maxY() <= maxY();
}

bool Rect::intersects(const Rect &other) const
{
    const Rect r = intersected(other);
    return !r.isNull() && !r.isEmpty();
}

Rect Rect::united(const Rect &other) const
{
    if (isNull()) {
        return other.standardized();
    }
    if (other.isNull()) {
        return standardized();
    }
    const double x0 = minIgnoringNaN(minX(), other.minX());
    const double y0 = minIgnoringNaN(minY(), other.minY());
    const double x1 = maxIgnoringNaN(maxX(), other.maxX());
    const double y1 = maxIgnoringNaN(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersected(const Rect &other) const
{
    if (isNull() || other.isNull()) {
        return null();
    }
    const double x0 = maxIgnoringNaN(minX(), other.minX());
    const double y0 = maxIgnoringNaN(minY(), other.minY());
    const double x1 = minIgnoringNaN(maxX(), other.maxX());
    const double y1 = minIgnoringNaN(maxY(), other.maxY());
    if (!(x0 <= x1) || !(y0 <= y1)) {
        return null();
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull()) {
        return *this;
    }
    const Rect s = standardized();
    const Rect r{s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
    if (r.size.width < 0 || r.size.height < 0) {
        return null();
    }
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull()) {
        return *this;
    }
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

} // namespace kestio
