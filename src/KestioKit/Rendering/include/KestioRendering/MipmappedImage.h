#pragma once

#include <QImage>
#include <QTransform>

#include <vector>

class QPainter;

namespace kestio {

// A picture with its halved copies, for drawing it much smaller than it was made
// without the aliasing of plain bilinear sampling below half size. Immutable after it
// is built; shares its pixels implicitly, so copies are cheap and any thread may draw.
class MipmappedImage
{
public:
    MipmappedImage() = default;
    explicit MipmappedImage(QImage image);

    bool isNull() const { return m_levels.empty(); }
    const QImage &image() const { return m_levels.front(); }
    QSize size() const { return isNull() ? QSize() : image().size(); }

    // Draws the picture with `transform` (from its pixels to the painter's current
    // coordinates) applied before the painter's own transform, from the level whose
    // remaining scale lies in (0.5, 1], with smooth sampling.
    void draw(QPainter &painter, const QTransform &transform, double opacity = 1.0) const;

private:
    std::vector<QImage> m_levels;
};

} // namespace kestio
