#include "KestioRendering/MipmappedImage.h"

#include <QPainter>

#include <cmath>

namespace kestio {

MipmappedImage::MipmappedImage(QImage image)
{
    if (image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    m_levels.push_back(image);
    while (m_levels.back().width() > 1 || m_levels.back().height() > 1) {
        const QImage &last = m_levels.back();
        const int w = std::max(1, last.width() / 2);
        const int h = std::max(1, last.height() / 2);
        // Qt's smooth scaling averages areas when it shrinks: each level is a box
        // filter of the one above.
        m_levels.push_back(last.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void MipmappedImage::draw(QPainter &painter, const QTransform &transform, double opacity) const
{
    if (isNull() || !(opacity > 0)) {
        return;
    }
    const QTransform world = painter.worldTransform();
    const QTransform total = transform * world;
    const double scale = std::sqrt(std::abs(total.m11() * total.m22() - total.m12() * total.m21()));
    std::size_t level = 0;
    if (std::isfinite(scale) && scale > 0) {
        double remaining = scale;
        while (remaining <= 0.5 && level + 1 < m_levels.size()) {
            remaining *= 2;
            ++level;
        }
    }
    const QImage &base = m_levels.front();
    const QImage &chosen = m_levels[level];
    const QTransform toBase = QTransform::fromScale(double(base.width()) / chosen.width(),
                                                    double(base.height()) / chosen.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * opacity);
    painter.setWorldTransform(toBase * total);
    painter.drawImage(QPointF(0, 0), chosen);
    painter.restore();
}

} // namespace kestio
