#include "KestioRendering/KeycapStrip.h"

#include "KestioRendering/OverlayFont.h"
#include "KestioRendering/PictureSpace.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestio {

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

KeycapStrip::Layout KeycapStrip::layout(const std::vector<std::string> &labels,
                                        const OverlayMetrics &metrics,
                                        const TextMeasure &measure)
{
    Layout result;
    const double f = metrics.fontSize;
    for (const std::string &label : labels) {
        result.badgeWidths.push_back(
            std::ceil(measure.width(QString::fromStdString(label)) + 0.84 * f));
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

QImage KeycapStrip::draw(const std::vector<std::string> &labels, const OverlayMetrics &metrics)
{
    const QFont font = overlayFont(metrics.fontSize, true);
    const TextMeasure measure = TextMeasure::ofFont(font);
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
            painter.setPen(Qt::white);
            painter.drawText(QPointF(x + 0.42 * f, baseline),
                             QString::fromStdString(labels[index]));
            x += w + g;
        }
    }
    painter.end();
    return strip;
}

} // namespace kestio
