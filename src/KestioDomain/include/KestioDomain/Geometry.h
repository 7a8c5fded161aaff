#pragma once

#include <limits>

// Points, sizes and rectangles in the conventions of the edit model: normalized to the
// captured frame (the unit canvas), origin top left, y downwards. Rectangle predicates
// follow one rule set everywhere: containment takes the minimum edges and leaves out
// the maximum edges; a negative size is standardized before any edge is read.
namespace kestio {

struct Point
{
    double x = 0;
    double y = 0;

    friend bool operator==(const Point &, const Point &) = default;
};

struct Size
{
    double width = 0;
    double height = 0;

    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}
        , size{width, height}
    {}

    // The rectangle that stands for "no rectangle": union ignores it, intersection of
    // disjoint rectangles yields it.
    static constexpr Rect null()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, 0, 0};
    }
    static constexpr Rect unitCanvas() { return {0, 0, 1, 1}; }

    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
    // Read from the stored size, not from the edges: x + w - x need not be w.
    double width() const;
    double height() const;
    double midX() const { return minX() + width() / 2; }
    double midY() const { return minY() + height() / 2; }
    Point center() const { return {midX(), midY()}; }

    bool isNull() const;
    // Zero width or height, or the null rectangle. A negative size is not empty.
    bool isEmpty() const;
    Rect standardized() const;

    // Minimum edges inside, maximum edges outside.
    bool contains(Point p) const;
    // Every edge counts as inside; for the places that say so explicitly.
    bool containsClosed(Point p) const;
    bool contains(const Rect &other) const;
    bool intersects(const Rect &other) const;

    // A zero-size rectangle counts as its point; only the null rectangle is ignored.
    Rect united(const Rect &other) const;
    // The null rectangle when the two do not meet; touching edges give a zero-size strip.
    Rect intersected(const Rect &other) const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;

    friend bool operator==(const Rect &, const Rect &) = default;
};

// max and min that never lean on std::max's argument order with NaN: a NaN argument
// yields the other one.
double maxIgnoringNaN(double a, double b);
double minIgnoringNaN(double a, double b);
// Holds v within [low, high]; NaN becomes `nanValue`.
double clampOr(double v, double low, double high, double nanValue);

} // namespace kestio
