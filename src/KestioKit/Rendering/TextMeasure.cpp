#include "KestioRendering/TextMeasure.h"

#include <QFontMetricsF>
#include <QImage>

#include <memory>

namespace kestio {

TextMeasure TextMeasure::ofFont(const QFont &font)
{
    // Metrics for the pictures the overlays are drawn into, whatever the screen's
    // resolution.
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    auto metrics = std::make_shared<QFontMetricsF>(font, &device);
    TextMeasure measure;
    measure.width = [metrics](const QString &run) {
        return metrics->horizontalAdvance(run);
    };
    measure.ascent = metrics->ascent();
    measure.descent = metrics->descent();
    measure.lineHeight = metrics->lineSpacing();
    return measure;
}

} // namespace kestio
