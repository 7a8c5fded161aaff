#pragma once

#include <KestioRendering/OverlayMetrics.h>
#include <KestioRendering/TextMeasure.h>

#include <QImage>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace kestio {

// Draws the strip of key-caption badges. Stateless; any thread.
class KeycapStrip
{
public:
    struct Layout
    {
        std::vector<double> badgeWidths;
        // Indices of the labels in each row, first row first (the top one).
        std::vector<std::vector<std::size_t>> rows;
        QSize size;
    };

    // Greedy rows: a label moves to a new row when the gap, the row so far and its
    // badge would pass `maxWidth`; a row's first badge always stays.
    static std::vector<std::vector<std::size_t>>
    rows(const std::vector<double> &badgeWidths, double spacing, double maxWidth);

    static Layout layout(const std::vector<std::string> &labels,
                         const OverlayMetrics &metrics,
                         const TextMeasure &measure);

    // The strip in the overlay's bold font; null when its bitmap cannot be made.
    static QImage draw(const std::vector<std::string> &labels, const OverlayMetrics &metrics);
};

} // namespace kestio
