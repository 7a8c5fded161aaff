#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <algorithm>
#include <cmath>

// Small helpers for asserting on rendered pixels.
namespace kestio::test {

inline int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Unpremultiplied colour of one pixel.
inline QColor colourAt(const QImage &image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

inline bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance
           && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The bounding box of the pixels whose alpha is above a threshold; null when none.
inline QRect opaqueBounds(const QImage &image, int threshold = 0)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The sum of alpha over the picture, as a measure of coverage.
inline double alphaSum(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y));
        }
    }
    return sum;
}

} // namespace kestio::test
