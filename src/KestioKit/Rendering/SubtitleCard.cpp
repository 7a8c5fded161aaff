#include "KestioRendering/SubtitleCard.h"

#include "KestioRendering/OverlayFont.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>
#include <unordered_map>

namespace kestio {
namespace {

const QString kSpace = QStringLiteral(" ");

bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(QString line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && isTrimmed(line[first])) {
        ++first;
    }
    while (last > first && isTrimmed(line[last - 1])) {
        --last;
    }
    return line.mid(first, last - first);
}

std::vector<QString> graphemes(const QString &paragraph)
{
    std::vector<QString> clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, paragraph);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        if (next > start) {
            clusters.push_back(paragraph.mid(start, next - start));
        }
        start = next;
    }
    return clusters;
}

QString joined(const std::vector<QString> &clusters, std::size_t from, std::size_t to)
{
    QString line;
    for (std::size_t i = from; i < to; ++i) {
        line += clusters[i];
    }
    return line;
}

} // namespace

std::vector<QString>
SubtitleCard::lineBreaks(const QString &text, const TextMeasure &measure, double maxWidth)
{
    std::vector<QString> lines;
    // Long texts repeat their characters; measure each distinct one once.
    std::unordered_map<QString, double> widths;
    const auto widthOf = [&](const QString &cluster) {
        const auto found = widths.find(cluster);
        if (found != widths.end()) {
            return found->second;
        }
        const double w = std::ceil(measure.width(cluster));
        widths.emplace(cluster, w);
        return w;
    };

    for (const QString &paragraph : text.split(u'\n', Qt::KeepEmptyParts)) {
        const std::vector<QString> clusters = graphemes(paragraph);
        const std::size_t n = clusters.size();
        if (n == 0) {
            lines.emplace_back();
            continue;
        }
        std::size_t s = 0;
        while (s < n) {
            double sum = 0;
            std::optional<std::size_t> lastSpace;
            bool broke = false;
            for (std::size_t j = s; j < n; ++j) {
                sum += widthOf(clusters[j]);
                if (sum > maxWidth && j > s) {
                    if (lastSpace && *lastSpace > s) {
                        const std::size_t b = *lastSpace;
                        lines.push_back(trimmed(joined(clusters, s, b + 1)));
                        s = b + 1;
                        while (s < n && clusters[s] == kSpace) {
                            ++s;
                        }
                    } else {
                        lines.push_back(joined(clusters, s, j));
                        s = j;
                    }
                    broke = true;
                    break;
                }
                if (clusters[j] == kSpace) {
                    lastSpace = j;
                }
            }
            if (!broke) {
                lines.push_back(trimmed(joined(clusters, s, n)));
                s = n;
            }
        }
    }
    return lines;
}

std::optional<SubtitleCardLayout>
SubtitleCard::layout(const QString &text, const OverlayMetrics &metrics, const TextMeasure &measure)
{
    SubtitleCardLayout result;
    result.lines = lineBreaks(text, measure, metrics.maxWidth);
    result.lineHeight = measure.lineHeight;
    result.ascent = measure.ascent;
    for (const QString &line : result.lines) {
        const double w = line.isEmpty() ? 0 : measure.width(line);
        result.lineWidths.push_back(w);
        result.textWidth = std::max(result.textWidth, w);
    }
    result.textHeight = double(result.lines.size()) * measure.lineHeight;
    if (!(result.textWidth > 0) || !(result.textHeight > 0)) {
        return std::nullopt;
    }
    const double width = std::ceil(result.textWidth + 1.24 * metrics.fontSize);
    const double height = std::ceil(result.textHeight + 0.68 * metrics.fontSize);
    // Sizes past what a picture can hold are left to the caller's visible cut.
    constexpr double limit = 1 << 30;
    if (!(width < limit) || !(height < limit)) {
        return std::nullopt;
    }
    result.cardSize = QSize(int(width), int(height));
    return result;
}

QImage SubtitleCard::draw(const SubtitleCardLayout &layout,
                          const OverlayMetrics &metrics,
                          const QFont &font,
                          const QRect &visible)
{
    const QRect part = visible & QRect(QPoint(0, 0), layout.cardSize);
    if (part.isEmpty()) {
        return {};
    }
    QImage card(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (card.isNull()) {
        return {};
    }
    card.fill(Qt::transparent);
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(-part.topLeft());

    const QSizeF size(layout.cardSize);
    const double radius = 0.28 * metrics.fontSize;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.fillPath(shape, QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.94f));

    painter.setFont(font);
    painter.setPen(Qt::white);
    const double left = (size.width() - layout.textWidth) / 2;
    const double top = (size.height() - layout.textHeight) / 2;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const double lineTop = top + double(i) * layout.lineHeight;
        // Only lines that reach the visible part are set.
        if (lineTop + layout.lineHeight < part.top() || lineTop > part.bottom() + 1) {
            continue;
        }
        const double x = left + (layout.textWidth - layout.lineWidths[i]) / 2;
        painter.drawText(QPointF(x, lineTop + layout.ascent), layout.lines[i]);
    }
    painter.end();
    return card;
}

QImage SubtitleCard::draw(const QString &text, const OverlayMetrics &metrics)
{
    const QFont font = overlayFont(metrics.fontSize, false);
    const auto laidOut = layout(text, metrics, TextMeasure::ofFont(font));
    if (!laidOut) {
        return {};
    }
    return draw(*laidOut, metrics, font, QRect(QPoint(0, 0), laidOut->cardSize));
}

} // namespace kestio
