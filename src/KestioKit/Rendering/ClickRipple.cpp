#include "KestioRendering/ClickRipple.h"

#include "KestioRendering/MipmappedImage.h"
#include "KestioRendering/PictureSpace.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <mutex>

namespace kestio {
namespace {

MipmappedImage makeRing()
{
    QImage bitmap(ClickRipple::kRingSize,
                  ClickRipple::kRingSize,
                  QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return {};
    }
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A dark blue-grey halo under a near-white ring.
    painter.setPen(QPen(QColor::fromRgbF(0.07f, 0.19f, 0.29f, 0.72f), 11));
    painter.drawEllipse(QRectF(12, 12, 232, 232));
    painter.setPen(QPen(QColor::fromRgbF(0.9f, 0.98f, 1.0f, 0.95f), 6));
    painter.drawEllipse(QRectF(15.5, 15.5, 225, 225));
    painter.end();
    return MipmappedImage(std::move(bitmap));
}

double easeOut(double t)
{
    return 0.12 + 0.88 * (1 - (1 - t) * (1 - t));
}

void drawRing(QPainter &painter, const MipmappedImage &ring, QPointF centre, ClickRipple::Ring r)
{
    if (!(r.opacity > 0) || !(r.radius > 0)) {
        return;
    }
    const double half = 0.5 * ring.size().width();
    const double s = r.radius / half;
    const QTransform transform(s, 0, 0, s, centre.x() - s * half, centre.y() - s * half);
    ring.draw(painter, transform, r.opacity);
}

} // namespace

const MipmappedImage *ClickRipple::ring()
{
    static std::once_flag once;
    static MipmappedImage shared;
    std::call_once(once, [] { shared = makeRing(); });
    return shared.isNull() ? nullptr : &shared;
}

double ClickRipple::baseRadius(const QRectF &extent)
{
    return std::max(0.061 * std::min(extent.width(), extent.height()), 12.0);
}

ClickRipple::Ring ClickRipple::outerRing(double age, double base)
{
    if (!(age >= 0) || age >= kLifetime) {
        return {};
    }
    const double t = age / kLifetime;
    return {base * easeOut(t), (1 - t * t) * (1 - t)};
}

ClickRipple::Ring ClickRipple::innerRing(double age, double base)
{
    if (!(age >= kInnerDelay) || age >= kLifetime) {
        return {};
    }
    const double u = (age - kInnerDelay) / (kLifetime - kInnerDelay);
    return {0.74 * base * easeOut(u), 0.72 * (1 - u * u) * (1 - u)};
}

void ClickRipple::draw(QPainter &painter, const QRectF &extent, Point at, double age)
{
    const MipmappedImage *shared = ring();
    if (shared == nullptr || !(age >= 0) || age >= kLifetime) {
        return;
    }
    const QPointF centre = picture::unitPoint(extent, at);
    const double base = baseRadius(extent);
    painter.save();
    painter.setClipRect(extent, Qt::IntersectClip);
    drawRing(painter, *shared, centre, outerRing(age, base));
    drawRing(painter, *shared, centre, innerRing(age, base));
    painter.restore();
}

QImage ClickRipple::draw(QImage over, Point at, double age)
{
    if (over.isNull() || ring() == nullptr || !(age >= 0) || age >= kLifetime) {
        return over;
    }
    if (over.format() != QImage::Format_ARGB32_Premultiplied) {
        over = over.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&over);
    draw(painter, QRectF(over.rect()), at, age);
    painter.end();
    return over;
}

} // namespace kestio
