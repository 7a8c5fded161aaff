#pragma once

#include <KestioRendering/OverlayMetrics.h>
#include <KestioRendering/TextMeasure.h>

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace kestio {

// Draws the strip of key-caption badges. Stateless; any thread.
class KeycapStrip
{
public:
    // A label longer than this many graphemes is cut to its first ones and an ellipsis,
    // the ellipsis counting as one of them.
    static constexpr qsizetype kMaxLabelGraphemes = 16;
    // The most rows a strip keeps; older labels beyond them are dropped.
    static constexpr std::size_t kMaxRows = 2;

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

    // A label cut to `kMaxLabelGraphemes`, on a grapheme boundary.
    static QString cut(const std::string &label);

    // The labels a strip shows: each one cut, and only the newest that fill at most
    // `kMaxRows` rows, so a held key's repeats never make the strip grow.
    static std::vector<std::string> fitted(const std::vector<std::string> &labels,
                                           const OverlayMetrics &metrics,
                                           const TextMeasure &measure);

    // Badges are no wider than `maxWidth`; a wider label is clipped inside its badge.
    static Layout layout(const std::vector<std::string> &labels,
                         const OverlayMetrics &metrics,
                         const TextMeasure &measure);

    // The strip of the `fitted` labels in the overlay's bold font; null when its bitmap
    // cannot be made.
    static QImage draw(const std::vector<std::string> &labels, const OverlayMetrics &metrics);
};

} // namespace kestio
