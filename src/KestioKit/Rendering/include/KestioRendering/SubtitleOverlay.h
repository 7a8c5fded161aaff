#pragma once

#include <KestioDomain/TimeRange.h>
#include <KestioRendering/CountLimitedCache.h>
#include <KestioRendering/OverlayMetrics.h>

#include <QImage>
#include <QPoint>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace kestio {

// Subtitles burnt into the edited movie: cues in output time, fixed when the overlay
// is built, and a shared cache of drawn cards. Read-only after construction apart from
// the cache, which is thread-safe and shared by copies; frames on any thread.
class SubtitleOverlay
{
public:
    struct Cue
    {
        TimeRange output;
        std::string text;
    };

    // Cards kept at once, and the bytes they may hold together.
    static constexpr std::size_t kCardLimit = 32;
    static constexpr std::size_t kCardBytesLimit = 64u * 1024 * 1024;

    SubtitleOverlay();
    // Cues with empty text are dropped; the rest are sorted stably by start.
    explicit SubtitleOverlay(std::vector<Cue> cues);

    const std::vector<Cue> &cues() const { return m_cues; }

    // The text of the latest cue starting at or before `outputTime`, when it is still
    // showing; earlier cues are not looked at.
    const std::string *text(double outputTime) const;

    // Draws the card showing at `outputTime` onto the frame (which fills the painter's
    // rectangle (0, 0, frameSize)): centred, its bottom edge one badge row and a gap above
    // the bottom margin.
    void composite(QPainter &painter,
                   double outputTime,
                   QSize frameSize,
                   const OverlayMetrics &metrics) const;

    std::size_t cachedCards() const { return m_cards->count(); }

    // Where a card of `cardSize` stands on a frame, top-left corner in frame pixels.
    static QPoint cardPosition(QSize cardSize, QSize frameSize, const OverlayMetrics &metrics);

private:
    struct PlacedCard
    {
        QImage image;
        QPoint topLeft; // in frame pixels
    };

    std::vector<Cue> m_cues;
    std::vector<double> m_starts;
    std::shared_ptr<CountLimitedCache<PlacedCard>> m_cards;
};

} // namespace kestio
