#pragma once

#include <KestioRendering/OverlayMetrics.h>
#include <KestioRendering/TextMeasure.h>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QFont;

namespace kestio {

// A subtitle's text broken into lines and the size of its card.
struct SubtitleCardLayout
{
    std::vector<QString> lines;
    std::vector<double> lineWidths;
    double textWidth = 0;
    double textHeight = 0;
    double lineHeight = 0;
    double ascent = 0;
    QSize cardSize;
};

// Breaks subtitle texts into lines and draws their dark rounded cards with centred
// white text. Stateless; any thread.
class SubtitleCard
{
public:
    // Lines that fit `maxWidth`: LF paragraphs (empty ones kept), broken per grapheme
    // cluster, each cluster measured alone and rounded up; a soft break after the last
    // U+0020 that fits, else a hard break before the cluster that does not.
    static std::vector<QString>
    lineBreaks(const QString &text, const TextMeasure &measure, double maxWidth);

    // The lines and the card's size for the metrics; none when the text lays out to
    // nothing.
    static std::optional<SubtitleCardLayout>
    layout(const QString &text, const OverlayMetrics &metrics, const TextMeasure &measure);

    // Draws the part `visible` (card pixels, top-left origin) of the card, which is all
    // of it unless the card is bigger than what a frame can show. Null when the bitmap
    // cannot be made or nothing is visible.
    static QImage draw(const SubtitleCardLayout &layout,
                       const OverlayMetrics &metrics,
                       const QFont &font,
                       const QRect &visible);

    // The card of a text in the overlay font, whole; null when there is none.
    static QImage draw(const QString &text, const OverlayMetrics &metrics);
};

} // namespace kestio
