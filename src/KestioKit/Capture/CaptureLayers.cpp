#include "KestioCapture/CaptureLayers.h"

#include <QPainter>

#include <algorithm>

namespace kestio::CaptureLayers {

namespace {

// Rectangles here are fractions of the canvas with the origin at the top left, as QImage
// has it: a piece lies at y = minY · H (no flip).
QRectF pixels(const Rect &r, const QSize &size)
{
    return QRectF(r.minX() * size.width(),
                  r.minY() * size.height(),
                  r.width() * size.width(),
                  r.height() * size.height());
}

bool overlaps(const Rect &a, const Rect &b)
{
    return !a.intersected(b).isEmpty();
}

} // namespace

void compose(QImage &into,
             const QImage &primary,
             const QImage *target,
             const CaptureWindowState &state)
{
    QPainter p(&into);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(QPoint(0, 0), primary.size()), QColor(baseGrey, baseGrey, baseGrey));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!target || target->isNull()) {
        p.drawImage(0, 0, primary);
        return;
    }
    const bool behind = std::any_of(state.targets.begin(), state.targets.end(), [&](const auto &t) {
        return !state.inFront.contains(t.first) && overlaps(t.second, state.windowBounds);
    });
    if (!behind) {
        p.drawImage(0, 0, primary);
        p.drawImage(0, 0, *target);
        return;
    }
    p.drawImage(0, 0, *target);
    p.drawImage(0, 0, primary);
    for (std::uint32_t id : state.inFront) {
        const auto t = state.targets.find(id);
        if (t == state.targets.end()) {
            continue;
        }
        const Rect r = t->second.intersected(state.windowBounds);
        if (r.isEmpty()) {
            continue;
        }
        const QRectF piece = pixels(r, primary.size());
        p.drawImage(piece, *target, piece);
    }
}

QImage compose(const QImage &primary, const QImage *target, const CaptureWindowState &state)
{
    QImage out(primary.size(), QImage::Format_ARGB32_Premultiplied);
    compose(out, primary, target, state);
    return out;
}

} // namespace kestio::CaptureLayers
