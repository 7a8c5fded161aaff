#include "KestioRendering/OverlayMetrics.h"

#include <algorithm>
#include <cmath>

namespace kestio {

OverlayMetrics OverlayMetrics::forSize(double width, double height)
{
    const double m = std::min(width, height);
    OverlayMetrics metrics;
    metrics.margin = std::max(0.035 * m, 4.0);
    metrics.fontSize = std::max(0.038 * m, 9.0);
    metrics.spacing = std::max(0.18 * metrics.fontSize, 2.0);
    metrics.badgeHeight = std::ceil(1.62 * metrics.fontSize);
    metrics.maxWidth = std::max(0.84 * width, 1.0);
    return metrics;
}

} // namespace kestio
