#include "KestioRendering/FramedCanvas.h"

#include "KestioRendering/GaussianBlur.h"
#include "KestioRendering/PictureSpace.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestio {
namespace {

constexpr double kShadowOpacity = 0.48;
constexpr double kShadowDrop = 0.45;
constexpr double kFrameInset = 0.06;
constexpr double kCornerShare = 0.022;
// A tilted frame's shadow is blurred on a picture reduced until sigma is about this
// many pixels: a Gaussian that wide looks the same after bilinear enlargement.
constexpr double kReducedSigma = 3.0;
constexpr int kTiltedShadowReduction = 8;

const QColor kPageBackdrop = QColor::fromRgbF(0.13f, 0.13f, 0.13f, 1.0f);

double cornerRadius(const QSizeF &size)
{
    return kCornerShare * std::min(size.width(), size.height());
}

QImage blankImage(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.fill(colour);
    }
    return image;
}

QPolygonF corners(const QRectF &r)
{
    QPolygonF polygon;
    polygon << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
    return polygon;
}

} // namespace

CanvasBackground CanvasBackground::from(const MovieBackground &background)
{
    const auto colour = [](const MovieColor &c) {
        return QColor::fromRgbF(float(c.red()), float(c.green()), float(c.blue()), 1.0f);
    };
    CanvasBackground result;
    if (const auto *solidCase = std::get_if<MovieBackground::Solid>(&background.value)) {
        result.kind = Kind::Solid;
        result.first = colour(solidCase->color);
    } else if (const auto *gradient = std::get_if<MovieBackground::Gradient>(&background.value)) {
        result.kind = Kind::Gradient;
        result.first = colour(gradient->first);
        result.second = colour(gradient->second);
    } else if (const auto *image = std::get_if<MovieBackground::Image>(&background.value)) {
        result.kind = Kind::Image;
        const std::vector<std::uint8_t> &pixels = image->image.pixels();
        result.encodedImage =
            QByteArray(reinterpret_cast<const char *>(pixels.data()), qsizetype(pixels.size()));
    }
    return result;
}

CanvasPicture CanvasPicture::whole(QImage source, QSize size)
{
    CanvasPicture picture;
    picture.sourceRect = QRectF(source.rect());
    picture.targetRect = QRectF(QPointF(0, 0), QSizeF(size));
    picture.source = std::move(source);
    return picture;
}

bool CanvasPicture::isOpaque() const
{
    return backdrop || !showsSource || (!source.isNull() && !source.hasAlphaChannel());
}

void CanvasPicture::draw(QPainter &painter, QSize size, const QTransform &transform) const
{
    painter.save();
    painter.setWorldTransform(transform, true);
    if (backdrop || !showsSource) {
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), kPageBackdrop);
    }
    if (showsSource && !source.isNull() && !sourceRect.isEmpty() && !targetRect.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(targetRect, source, sourceRect);
    }
    painter.restore();
}

QImage FramedCanvas::decodeBackground(const QByteArray &encoded)
{
    if (encoded.isEmpty()) {
        return {};
    }
    QByteArray data = encoded;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    // The reader's own allocation limit is process-wide; check the announced size
    // first so a hostile picture is refused before anything is allocated.
    const QSize announced = reader.size();
    if (announced.isValid()) {
        const qint64 bytes = qint64(announced.width()) * announced.height() * 4;
        if (announced.width() > kMaxBackgroundSide || announced.height() > kMaxBackgroundSide
            || bytes > kMaxBackgroundBytes) {
            return {};
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return {};
    }
    if (image.width() > kMaxBackgroundSide || image.height() > kMaxBackgroundSide) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

FramedCanvas::FramedCanvas(QSize size, const CanvasBackground &background)
    : m_bounds(QPointF(0, 0), QSizeF(size.expandedTo(QSize(0, 0))))
{
    const QSize pixels = m_bounds.size().toSize();
    if (background.kind == CanvasBackground::Kind::Original) {
        m_content = m_bounds;
        m_radius = cornerRadius(m_content.size());
        m_paint = blankImage(pixels, Qt::black);
        m_flatBackdrop = m_paint;
        return;
    }

    m_content =
        picture::unitRect(m_bounds,
                          Rect(kFrameInset, kFrameInset, 1 - 2 * kFrameInset, 1 - 2 * kFrameInset));
    m_radius = cornerRadius(m_content.size());
    m_mask.addRoundedRect(m_content, m_radius, m_radius);

    switch (background.kind) {
    case CanvasBackground::Kind::Solid:
        m_paint = blankImage(pixels, background.first);
        break;
    case CanvasBackground::Kind::Gradient: {
        m_paint = blankImage(pixels, Qt::black);
        if (!m_paint.isNull()) {
            // First colour at the bottom-left corner, second at the top-right one.
            QLinearGradient gradient(m_bounds.bottomLeft(), m_bounds.topRight());
            gradient.setColorAt(0, background.first);
            gradient.setColorAt(1, background.second);
            QPainter painter(&m_paint);
            painter.fillRect(m_bounds, gradient);
        }
        break;
    }
    case CanvasBackground::Kind::Image: {
        m_paint = blankImage(pixels, Qt::black);
        const QImage decoded = decodeBackground(background.encodedImage);
        if (!m_paint.isNull() && !decoded.isNull() && decoded.width() > 0 && decoded.height() > 0) {
            // Fill the canvas, centred, cutting off what sticks out.
            const double s =
                std::max(m_bounds.width() / decoded.width(), m_bounds.height() / decoded.height());
            const QSizeF scaled(decoded.width() * s, decoded.height() * s);
            const QRectF target(m_bounds.center().x() - scaled.width() / 2,
                                m_bounds.center().y() - scaled.height() / 2,
                                scaled.width(),
                                scaled.height());
            QPainter painter(&m_paint);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setClipRect(m_bounds);
            painter.drawImage(target, decoded);
        }
        break;
    }
    case CanvasBackground::Kind::Original:
        break;
    }

    m_flatBackdrop = m_paint.copy();
    drawShadow(m_flatBackdrop, m_mask, m_bounds, m_radius, 1, {});
}

void FramedCanvas::drawShadow(QImage &output,
                              const QPainterPath &mask,
                              const QRectF &bounds,
                              double radius,
                              int maxReduction,
                              const QPolygonF &covered)
{
    if (mask.isEmpty() || !std::isfinite(radius) || output.isNull()
        || output.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    const double sigma = std::max(0.8 * radius, 1.0);
    const double drop = kShadowDrop * radius;
    const double reach = std::ceil(3 * sigma) + 1;
    // Only mask pixels within 3 sigma of the visible area can reach it.
    const QRectF visible = bounds.adjusted(-reach, -reach - drop, reach, reach);
    const QRectF region = mask.boundingRect().adjusted(-reach, -reach, reach, reach) & visible;
    if (region.isEmpty() || !std::isfinite(drop)) {
        return;
    }
    const int reduction = std::clamp(int(sigma / kReducedSigma), 1, std::max(maxReduction, 1));
    const QRect area = region.toAlignedRect();
    const QSize reduced((area.width() + reduction - 1) / reduction,
                        (area.height() + reduction - 1) / reduction);
    QImage alpha(reduced, QImage::Format_Alpha8);
    if (alpha.isNull()) {
        return;
    }
    alpha.fill(0);
    {
        QPainter maskPainter(&alpha);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(1.0 / reduction, 1.0 / reduction);
        maskPainter.translate(-area.topLeft());
        maskPainter.setClipRect(bounds);
        maskPainter.fillPath(mask, Qt::white);
    }
    gaussianBlurAlpha(alpha, sigma / reduction);

    // Composite black at 0.48 of the blurred mask, lowered on screen by the drop,
    // sampling the reduced mask bilinearly. Pixels that the picture will cover anyway
    // (inside `covered`, a convex polygon) are skipped.
    const int lw = alpha.width();
    const int lh = alpha.height();
    // A zero border lets the sampling run without bounds checks.
    const int pw = lw + 2;
    std::vector<float> padded(std::size_t(pw) * std::size_t(lh + 2), 0.0f);
    std::vector<int> firstSet(std::size_t(lh + 2), pw);
    std::vector<int> lastSet(std::size_t(lh + 2), -1);
    for (int v = 0; v < lh; ++v) {
        const std::uint8_t *line = alpha.constScanLine(v);
        float *row = padded.data() + std::size_t(v + 1) * std::size_t(pw);
        for (int u = 0; u < lw; ++u) {
            if (line[u] != 0) {
                row[u + 1] = float(kShadowOpacity / 255.0) * line[u];
                firstSet[std::size_t(v + 1)] = std::min(firstSet[std::size_t(v + 1)], u + 1);
                lastSet[std::size_t(v + 1)] = u + 1;
            }
        }
    }
    const QRect target = output.rect() & bounds.toAlignedRect();
    if (target.isEmpty()) {
        return;
    }
    const double scale = 1.0 / reduction;
    // Horizontal sample positions depend on x only.
    std::vector<int> column(std::size_t(target.width()));
    std::vector<float> columnWeight(std::size_t(target.width()));
    for (int x = target.left(); x <= target.right(); ++x) {
        const double fu = (x + 0.5 - area.left()) * scale - 0.5;
        const double u0 = std::floor(fu);
        const std::size_t i = std::size_t(x - target.left());
        if (u0 < -1 || u0 > lw - 1) {
            column[i] = -1;
            continue;
        }
        column[i] = int(u0) + 1;
        columnWeight[i] = float(fu - u0);
    }
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const double fv = (y + 0.5 - area.top() - drop) * scale - 0.5;
        const double v0 = std::floor(fv);
        if (v0 < -1 || v0 > lh - 1) {
            continue;
        }
        const int r0 = int(v0) + 1;
        const float wy = float(fv - v0);
        const int uFirst = std::min(firstSet[std::size_t(r0)], firstSet[std::size_t(r0 + 1)]);
        const int uLast = std::max(lastSet[std::size_t(r0)], lastSet[std::size_t(r0 + 1)]);
        if (uLast < uFirst) {
            continue;
        }
        // Padded column u covers output x from about area.left + (u - 1.5) * reduction.
        const int xFrom =
            std::max(target.left(), int(std::floor(area.left() + (uFirst - 2) * reduction)));
        const int xTo =
            std::min(target.right(), int(std::ceil(area.left() + (uLast + 1) * reduction)));
        int coverFrom = xTo + 1;
        int coverTo = xTo;
        if (covered.size() >= 3) {
            const double cy = y + 0.5;
            double lo = std::numeric_limits<double>::infinity();
            double hi = -lo;
            for (qsizetype i = 0; i < covered.size(); ++i) {
                const QPointF a = covered[i];
                const QPointF b = covered[(i + 1) % covered.size()];
                if ((a.y() <= cy && b.y() > cy) || (b.y() <= cy && a.y() > cy)) {
                    const double x = a.x() + (cy - a.y()) / (b.y() - a.y()) * (b.x() - a.x());
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
            if (lo + 1 < hi) {
                coverFrom = int(std::ceil(lo));
                coverTo = int(std::floor(hi)) - 1;
            }
        }
        const float *top = padded.data() + std::size_t(r0) * std::size_t(pw);
        const float *bottom = top + pw;
        auto *out = reinterpret_cast<QRgb *>(output.scanLine(y));
        for (int x = xFrom; x <= xTo; ++x) {
            if (x == coverFrom) {
                x = coverTo;
                continue;
            }
            const std::size_t i = std::size_t(x - target.left());
            const int u = column[i];
            if (u < 0) {
                continue;
            }
            const float wx = columnWeight[i];
            const float upper = top[u] + (top[u + 1] - top[u]) * wx;
            const float lower = bottom[u] + (bottom[u + 1] - bottom[u]) * wx;
            const float a = upper + (lower - upper) * wy;
            if (a <= 0.0f) {
                continue;
            }
            const unsigned keep = unsigned((1.0f - a) * 256.0f + 0.5f);
            const QRgb d = out[x];
            out[x] = qRgba(int((qRed(d) * keep) >> 8),
                           int((qGreen(d) * keep) >> 8),
                           int((qBlue(d) * keep) >> 8),
                           std::min(255, int(a * 255.0f + 0.5f) + int((qAlpha(d) * keep) >> 8)));
        }
    }
}

QTransform FramedCanvas::zoomTransform(const Rect &crop) const
{
    if (crop == Rect::unitCanvas()) {
        return {};
    }
    const double s = 1 / crop.width();
    if (!std::isfinite(s) || !(s > 0) || !std::isfinite(crop.minX())
        || !std::isfinite(crop.maxY())) {
        return {};
    }
    // The crop's bottom-left corner goes to the output's bottom-left corner.
    const double qx = m_bounds.left() + m_bounds.width() * crop.minX();
    const double qy = m_bounds.top() + m_bounds.height() * crop.maxY();
    return QTransform(s, 0, 0, s, m_bounds.left() - s * qx, m_bounds.bottom() - s * qy);
}

QRegion FramedCanvas::coveredRegion(const QTransform &zoom) const
{
    const QRect whole = m_bounds.toAlignedRect();
    if (!isFramed()) {
        return QRegion(whole);
    }
    // Whole pixels inside the zoomed frame, away from its rounded corners.
    const QRectF c = zoom.mapRect(m_content);
    const double r = m_radius * zoom.m11() + 1;
    const auto inward = [](double left, double top, double right, double bottom) {
        const int l = int(std::ceil(left));
        const int t = int(std::ceil(top));
        const int rr = int(std::floor(right));
        const int b = int(std::floor(bottom));
        return rr > l && b > t ? QRect(l, t, rr - l, b - t) : QRect();
    };
    // One rectangle: the raster engine pays per drawn picture, not per clipped pixel.
    return QRegion(inward(c.left(), c.top() + r, c.right(), c.bottom() - r)).intersected(whole);
}

QTransform FramedCanvas::framingTransform() const
{
    if (!isFramed() || !(m_bounds.width() > 0)) {
        return {};
    }
    const double s = m_content.width() / m_bounds.width();
    // Bottom-left corner onto bottom-left corner, one scale for both axes.
    return QTransform(s,
                      0,
                      0,
                      s,
                      m_content.left() - s * m_bounds.left(),
                      m_content.bottom() - s * m_bounds.bottom());
}

QImage FramedCanvas::place(const CanvasPicture &picture,
                           const PositionedGlyph *cursor,
                           const CanvasCamera &camera) const
{
    QImage output(m_bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    if (output.isNull()) {
        return output;
    }
    placeInto(output, picture, cursor, camera);
    return output;
}

void FramedCanvas::placeInto(QImage &output,
                             const CanvasPicture &picture,
                             const PositionedGlyph *cursor,
                             const CanvasCamera &camera) const
{
    const QSize size = m_bounds.size().toSize();
    if (output.isNull() || m_paint.isNull()) {
        return;
    }
    const QTransform zoom = zoomTransform(camera.crop);
    const QTransform framing = framingTransform();

    QPainter painter(&output);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(m_bounds);
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    std::optional<QTransform> warp;
    if (camera.corners) {
        QPolygonF projected;
        for (int i : {0, 1, 3, 2}) {
            projected << picture::unitPoint(m_bounds, (*camera.corners)[std::size_t(i)]);
        }
        QTransform t;
        if (QTransform::quadToQuad(corners(m_bounds), projected, t)) {
            warp = t;
        }
    }

    if (!camera.corners) {
        // Flat: the framed canvas through the camera's zoom, drawn layer by layer so
        // each layer is resampled once. Where the opaque picture surely covers the
        // output (inside the rounded frame by a pixel) the backdrop is not drawn, and the
        // picture is drawn there without the costly soft clip.
        const QRegion covered = picture.isOpaque() ? coveredRegion(zoom) : QRegion();
        const QRegion around = QRegion(m_bounds.toAlignedRect()).subtracted(covered);
        if (!around.isEmpty()) {
            painter.setClipRegion(around);
            painter.setTransform(zoom);
            painter.drawImage(QPointF(0, 0), m_flatBackdrop);
            painter.resetTransform();
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Rectangle clips keep the raster engine on its fast path; a region clip of the
        // same area does not.
        for (const QRect &part : covered) {
            painter.setClipRect(part);
            picture.draw(painter, size, framing * zoom);
        }
        if (!around.isEmpty()) {
            painter.setRenderHint(QPainter::Antialiasing);
            if (isFramed()) {
                painter.setClipPath(zoom.map(m_mask));
                painter.setClipRegion(around, Qt::IntersectClip);
            } else {
                painter.setClipRegion(around);
            }
            picture.draw(painter, size, framing * zoom);
        }
        painter.setClipRect(m_bounds);
        if (cursor != nullptr) {
            painter.setTransform(zoom);
            cursor->image.draw(painter, cursor->transform);
        }
        return;
    }

    // Tilted: the paint follows the zoom but is not tilted; the framed movie, its
    // shadow and the cursor are warped onto the projected corners.
    painter.setTransform(zoom);
    painter.drawImage(QPointF(0, 0), m_paint);
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!warp) {
        return;
    }

    // The warp's own edges are soft already; only the rounded corners need the mask. They
    // are put back from what lay beneath after the picture is drawn unclipped, which
    // spares a soft clip over the whole frame.
    struct Corner
    {
        QRect box;
        QImage beneath;
    };
    std::vector<Corner> corners;
    QPainterPath warpedMask;
    if (isFramed()) {
        const double widthShare = camera.crop.width();
        const double tiltedRadius =
            widthShare > 0 ? cornerRadius(m_content.size()) / widthShare : m_radius;
        warpedMask = warp->map(m_mask);
        const double inset = m_radius + 2;
        // Only an opaque picture hides the shadow beneath it.
        const QPolygonF inner =
            picture.isOpaque()
                ? warp->map(QPolygonF(m_content.adjusted(inset, inset, -inset, -inset)))
                : QPolygonF();
        painter.end();
        drawShadow(output, warpedMask, m_bounds, tiltedRadius, kTiltedShadowReduction, inner);
        painter.begin(&output);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(m_bounds);

        const double side = m_radius + 2;
        const QRectF c = m_content;
        const QRectF squares[] = {QRectF(c.left(), c.top(), side, side),
                                  QRectF(c.right() - side, c.top(), side, side),
                                  QRectF(c.left(), c.bottom() - side, side, side),
                                  QRectF(c.right() - side, c.bottom() - side, side, side)};
        for (const QRectF &square : squares) {
            const QRect box =
                warp->mapRect(square).toAlignedRect().adjusted(-1, -1, 1, 1) & output.rect();
            if (!box.isEmpty()) {
                corners.push_back({box, output.copy(box)});
            }
        }
    }
    picture.draw(painter, size, framing * *warp);
    for (const Corner &corner : corners) {
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(corner.box);
        outside.addPath(warpedMask);
        painter.setClipRect(corner.box);
        painter.setClipPath(outside, Qt::IntersectClip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(corner.box.topLeft(), corner.beneath);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (cursor != nullptr) {
        painter.setClipRect(m_bounds);
        const QRectF glyph =
            (cursor->transform).mapRect(QRectF(QPointF(0, 0), QSizeF(cursor->image.size())));
        if (!m_bounds.contains(glyph)) {
            // Only a cursor reaching past the canvas needs the warped canvas as a clip.
            QPainterPath whole;
            whole.addRect(m_bounds);
            painter.setClipPath(warp->map(whole), Qt::IntersectClip);
        }
        painter.setTransform(*warp);
        cursor->image.draw(painter, cursor->transform);
    }
}

} // namespace kestio
