#include "KestioRendering/SubtitleOverlay.h"

#include "KestioRendering/OverlayFont.h"
#include "KestioRendering/SubtitleCard.h"

#include <KestioDomain/TimeGrid.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestio {

SubtitleOverlay::SubtitleOverlay()
    : SubtitleOverlay(std::vector<Cue>{})
{}

SubtitleOverlay::SubtitleOverlay(std::vector<Cue> cues)
    : m_cards(std::make_shared<CountLimitedCache<PlacedCard>>(kCardLimit, kCardBytesLimit))
{
    for (Cue &cue : cues) {
        if (!cue.text.empty()) {
            m_cues.push_back(std::move(cue));
        }
    }
    std::stable_sort(m_cues.begin(), m_cues.end(), [](const Cue &a, const Cue &b) {
        return a.output.lower < b.output.lower;
    });
    for (const Cue &cue : m_cues) {
        m_starts.push_back(cue.output.lower);
    }
}

const std::string *SubtitleOverlay::text(double outputTime) const
{
    const std::size_t i = lowerBound(m_starts, nextUp(outputTime));
    if (i >= 1 && m_cues[i - 1].output.contains(outputTime)) {
        return &m_cues[i - 1].text;
    }
    return nullptr;
}

QPoint SubtitleOverlay::cardPosition(QSize cardSize, QSize frameSize, const OverlayMetrics &metrics)
{
    // Whole pixels keep the text crisp.
    const double left = frameSize.width() / 2.0 - cardSize.width() / 2.0;
    const double base = metrics.margin + metrics.badgeHeight + metrics.spacing;
    const double top = frameSize.height() - base - cardSize.height();
    return {int(std::floor(left + 0.5)), int(std::floor(top + 0.5))};
}

void SubtitleOverlay::composite(QPainter &painter,
                                double outputTime,
                                QSize frameSize,
                                const OverlayMetrics &metrics) const
{
    const std::string *shown = text(outputTime);
    if (shown == nullptr || frameSize.isEmpty()) {
        return;
    }
    const std::string key = sizedTextKey(frameSize.width(), frameSize.height(), {shown, 1});
    std::shared_ptr<const PlacedCard> card = m_cards->find(key);
    if (!card) {
        const QFont font = overlayFont(metrics.fontSize, false);
        const auto layout = SubtitleCard::layout(QString::fromStdString(*shown),
                                                 metrics,
                                                 TextMeasure::ofFont(font));
        if (!layout) {
            return;
        }
        // A card taller or wider than the frame is drawn only where the frame shows it.
        const QPoint full = cardPosition(layout->cardSize, frameSize, metrics);
        const QRect onFrame = QRect(full, layout->cardSize) & QRect(QPoint(0, 0), frameSize);
        const QRect visible = onFrame.translated(-full);
        QImage image = SubtitleCard::draw(*layout, metrics, font, visible);
        if (image.isNull()) {
            return;
        }
        auto placed = std::make_shared<const PlacedCard>(PlacedCard{image, onFrame.topLeft()});
        m_cards->insert(key, placed, std::size_t(image.sizeInBytes()));
        card = std::move(placed);
    }
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), frameSize));
    painter.drawImage(card->topLeft, card->image);
    painter.restore();
}

} // namespace kestio
