#include "KestioRendering/FramedCanvas.h"

#include "KestioRendering/GaussianBlur.h"
#include "KestioRendering/PictureSpace.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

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
    if (!m_flatBackdrop.isNull()) {
        QPainter painter(&m_flatBackdrop);
        drawShadow(painter, m_mask, m_bounds, m_radius, 1);
    }
}

void FramedCanvas::drawShadow(QPainter &painter,
                              const QPainterPath &mask,
                              const QRectF &bounds,
                              double radius,
                              int maxReduction)
{
    if (mask.isEmpty() || !std::isfinite(radius)) {
        return;
    }
    const double sigma = std::max(0.8 * radius, 1.0);
    const double drop = kShadowDrop * radius;
    const double reach = std::ceil(3 * sigma) + 1;
    // Only mask pixels within 3 sigma of the visible area can reach it.
    const QRectF visible = bounds.adjusted(-reach, -reach - drop, reach, reach);
    const QRectF region = mask.boundingRect().adjusted(-reach, -reach, reach, reach) & visible;
    if (region.isEmpty()) {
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

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * kShadowOpacity);
    // Lowered on screen: the drop is downwards.
    painter.translate(area.left(), area.top() + drop);
    painter.scale(reduction, reduction);
    painter.drawImage(QPointF(0, 0), alpha);
    painter.restore();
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
        // each layer is resampled once.
        if (zoom.isIdentity()) {
            painter.drawImage(QPointF(0, 0), m_flatBackdrop);
        } else {
            painter.setTransform(zoom);
            painter.drawImage(QPointF(0, 0), m_flatBackdrop);
            painter.resetTransform();
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isFramed()) {
            painter.setClipPath(zoom.map(m_mask), Qt::IntersectClip);
        }
        picture.draw(painter, size, framing * zoom);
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
    if (isFramed()) {
        const double widthShare = camera.crop.width();
        const double tiltedRadius =
            widthShare > 0 ? cornerRadius(m_content.size()) / widthShare : m_radius;
        const QPainterPath warpedMask = warp->map(m_mask);
        drawShadow(painter, warpedMask, m_bounds, tiltedRadius, kTiltedShadowReduction);
        painter.setClipPath(warpedMask, Qt::IntersectClip);
    } else {
        QPainterPath whole;
        whole.addRect(m_bounds);
        painter.setClipPath(warp->map(whole), Qt::IntersectClip);
    }
    picture.draw(painter, size, framing * *warp);
    if (cursor != nullptr) {
        QPainterPath whole;
        whole.addRect(m_bounds);
        painter.setClipRect(m_bounds);
        painter.setClipPath(warp->map(whole), Qt::IntersectClip);
        painter.setTransform(*warp);
        cursor->image.draw(painter, cursor->transform);
    }
}

} // namespace kestio
