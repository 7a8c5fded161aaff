#include "KestioRendering/KeycapStrip.h"

#include "KestioRendering/OverlayFont.h"
#include "KestioRendering/PictureSpace.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace kestio {
namespace {

// 0.42·f of space on either side of the text; never wider than a row may be.
double badgeWidth(const QString &text, const OverlayMetrics &metrics, const TextMeasure &measure)
{
    const double widest = std::max(std::floor(metrics.maxWidth), 1.0);
    return std::min(std::ceil(measure.width(text) + 0.84 * metrics.fontSize), widest);
}

} // namespace

std::vector<std::vector<std::size_t>>
KeycapStrip::rows(const std::vector<double> &badgeWidths, double spacing, double maxWidth)
{
    std::vector<std::vector<std::size_t>> result;
    std::vector<std::size_t> row;
    double width = 0;
    for (std::size_t i = 0; i < badgeWidths.size(); ++i) {
        const double w = badgeWidths[i];
        if (!row.empty() && spacing + width + w > maxWidth) {
            result.push_back(std::move(row));
            row = {};
            width = 0;
        }
        width += w + (row.empty() ? 0 : spacing);
        row.push_back(i);
    }
    if (!row.empty()) {
        result.push_back(std::move(row));
    }
    return result;
}

QString KeycapStrip::cut(const std::string &label)
{
    const QString text = QString::fromStdString(label);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype kept = 0; kept < kMaxLabelGraphemes - 1; ++kept) {
        end = finder.toNextBoundary();
        if (end < 0) {
            return text;
        }
    }
    // `end` closes the first kMax - 1 graphemes; the label fits when at most one more
    // follows.
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || finder.toNextBoundary() < 0) {
        return text;
    }
    return text.left(end) + QChar(0x2026);
}

std::vector<std::string> KeycapStrip::fitted(const std::vector<std::string> &labels,
                                             const OverlayMetrics &metrics,
                                             const TextMeasure &measure)
{
    // Greedy rows filled from the newest label backwards hold the longest run of newest
    // labels that fits kMaxRows rows; laid out forwards again it needs no more rows.
    std::vector<std::string> kept;
    std::size_t rowCount = 0;
    double width = 0;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        const QString text = cut(*label);
        const double w = badgeWidth(text, metrics, measure);
        if (rowCount == 0) {
            rowCount = 1;
            width = w;
        } else if (metrics.spacing + width + w > metrics.maxWidth) {
            if (rowCount == kMaxRows) {
                break;
            }
            ++rowCount;
            width = w;
        } else {
            width += metrics.spacing + w;
        }
        kept.push_back(text.toStdString());
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

KeycapStrip::Layout KeycapStrip::layout(const std::vector<std::string> &labels,
                                        const OverlayMetrics &metrics,
                                        const TextMeasure &measure)
{
    Layout result;
    for (const std::string &label : labels) {
        result.badgeWidths.push_back(badgeWidth(QString::fromStdString(label), metrics, measure));
    }
    result.rows = rows(result.badgeWidths, metrics.spacing, metrics.maxWidth);
    double widest = 0;
    for (const auto &row : result.rows) {
        double width = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            width += result.badgeWidths[row[k]] + (k == 0 ? 0 : metrics.spacing);
        }
        widest = std::max(widest, width);
    }
    const double count = double(result.rows.size());
    const double height = count * (metrics.spacing + metrics.badgeHeight) - metrics.spacing;
    const auto side = [](double v) {
        return int(std::clamp(std::ceil(v), 1.0, double(1 << 20)));
    };
    result.size = QSize(side(widest), side(height));
    return result;
}

QImage KeycapStrip::draw(const std::vector<std::string> &given, const OverlayMetrics &metrics)
{
    const QFont font = overlayFont(metrics.fontSize, true);
    const TextMeasure measure = TextMeasure::ofFont(font);
    const std::vector<std::string> labels = fitted(given, metrics, measure);
    const Layout laidOut = layout(labels, metrics, measure);
    QImage strip(laidOut.size, QImage::Format_ARGB32_Premultiplied);
    if (strip.isNull()) {
        return {};
    }
    strip.fill(Qt::transparent);

    const double f = metrics.fontSize;
    const double g = metrics.spacing;
    const double hb = metrics.badgeHeight;
    const double radius = 0.28 * f;
    const double height = strip.height();
    const std::size_t rowCount = laidOut.rows.size();

    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    for (std::size_t k = 0; k < rowCount; ++k) {
        // Rows are stacked upwards from the strip's bottom, the first row on top.
        const double rowBottomUp = double(rowCount - 1 - k) * (g + hb);
        const double top = picture::fromBottomLeft(QPointF(0, rowBottomUp + hb), height).y();
        const double baseline =
            picture::fromBottomLeft(
                QPointF(0, rowBottomUp + (hb - measure.ascent + measure.descent) / 2),
                height)
                .y();
        double x = 0;
        for (std::size_t index : laidOut.rows[k]) {
            const double w = laidOut.badgeWidths[index];
            QPainterPath badge;
            badge.addRoundedRect(QRectF(x, top, w, hb), radius, radius);
            painter.fillPath(badge, QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.94f));
            const QString text = QString::fromStdString(labels[index]);
            painter.setPen(Qt::white);
            // Only a badge cut to the row's width clips its text, so every other badge
            // draws exactly as before.
            const bool clipped = measure.width(text) + 0.84 * f > w;
            if (clipped) {
                painter.save();
                painter.setClipPath(badge);
            }
            painter.drawText(QPointF(x + 0.42 * f, baseline), text);
            if (clipped) {
                painter.restore();
            }
            x += w + g;
        }
    }
    painter.end();
    return strip;
}

} // namespace kestio
