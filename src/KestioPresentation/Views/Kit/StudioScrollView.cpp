#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

constexpr double kMinimumThumb = 28;
constexpr double kInset = 2;
constexpr double kThickness = 5;
constexpr int kFadeMilliseconds = 150;

} // namespace

std::optional<ScrollThumbMetrics>
ScrollThumbMetrics::of(double container, double content, double offset)
{
    if (!(content > container + 0.5)) {
        return std::nullopt;
    }
    const double track = container - 2 * kInset;
    const double length = std::max(container * track / content, kMinimumThumb);
    const double fraction = std::clamp(offset / (content - container), 0.0, 1.0);
    return ScrollThumbMetrics{length, fraction * (track - length)};
}

std::optional<double>
ScrollThumbMetrics::dragTarget(double start, double translation, double container, double content)
{
    const std::optional<ScrollThumbMetrics> metrics = of(container, content, start);
    if (!metrics) {
        return std::nullopt;
    }
    const double free = container - 2 * kInset - metrics->thumbLength;
    if (!(free > 0)) {
        return std::nullopt;
    }
    const double scrollable = content - container;
    return std::clamp(start + translation * scrollable / free, 0.0, scrollable);
}

StudioScrollbarThumb::StudioScrollbarThumb(StudioScrollView *view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("studioScrollView.thumb"));
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

void StudioScrollbarThumb::setOpacity(qreal opacity)
{
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    update();
}

std::optional<ScrollThumbMetrics> StudioScrollbarThumb::metrics() const
{
    return ScrollThumbMetrics::of(m_view->containerLength(),
                                  m_view->contentLength(),
                                  m_view->contentOffset());
}

QRectF StudioScrollbarThumb::capsule() const
{
    if (!metrics()) {
        return {};
    }
    // The widget covers whole pixels; the capsule keeps its fractional place inside it.
    return m_shape.translated(-QPointF(pos()));
}

void StudioScrollbarThumb::place(const QRectF &shape)
{
    m_shape = shape;
    setGeometry(shape.toAlignedRect());
    update();
}

void StudioScrollbarThumb::paintEvent(QPaintEvent *)
{
    const QRectF shape = capsule();
    if (shape.isEmpty() || m_opacity <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StudioStyle::primary(0.35));
    const qreal radius = kThickness / 2;
    painter.drawRoundedRect(shape, radius, radius);
}

void StudioScrollbarThumb::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_pressPoint = event->globalPosition();
    m_dragStartOffset.reset();
    event->accept();
}

void StudioScrollbarThumb::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    const QPointF moved = event->globalPosition() - m_pressPoint;
    const double translation = m_view->axis() == Qt::Vertical ? moved.y() : moved.x();
    if (!m_dragStartOffset) {
        m_dragStartOffset = m_view->contentOffset();
    }
    const std::optional<double> target = ScrollThumbMetrics::dragTarget(*m_dragStartOffset,
                                                                        translation,
                                                                        m_view->containerLength(),
                                                                        m_view->contentLength());
    if (target) {
        m_view->scrollTo(*target);
    }
    event->accept();
}

void StudioScrollbarThumb::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = false;
    m_dragStartOffset.reset();
    m_view->dragEnded();
    event->accept();
}

StudioScrollView::StudioScrollView(Qt::Orientation axis, QWidget *parent)
    : QScrollArea(parent)
    , m_axis(axis)
    , m_thumb(nullptr)
    , m_fade(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_thumb = new StudioScrollbarThumb(this);
    m_fade->setDuration(kFadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, m_thumb, [this](const QVariant &value) {
        m_thumb->setOpacity(value.toReal());
    });
    QScrollBar *bar = axis == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_target) {
            bar->setValue(
                static_cast<int>(std::lround(std::clamp(*m_target, 0.0, double(maximum)))));
        }
        placeThumb();
    });
    placeThumb();
}

double StudioScrollView::containerLength() const
{
    const QSize size = viewport()->size();
    return m_axis == Qt::Vertical ? size.height() : size.width();
}

double StudioScrollView::contentLength() const
{
    const QWidget *content = widget();
    if (!content) {
        return 0;
    }
    return m_axis == Qt::Vertical ? content->height() : content->width();
}

double StudioScrollView::contentOffset() const
{
    const QScrollBar *bar = m_axis == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    return bar->value();
}

void StudioScrollView::scrollTo(double offset)
{
    m_target = offset;
    QScrollBar *bar = m_axis == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    const double clamped = std::clamp(offset, 0.0, double(bar->maximum()));
    bar->setValue(static_cast<int>(std::lround(clamped)));
}

void StudioScrollView::dragEnded()
{
    m_target.reset();
}

void StudioScrollView::setHovered(bool hovered)
{
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    m_fade->stop();
    m_fade->setStartValue(m_thumb->opacity());
    m_fade->setEndValue(hovered ? 1.0 : 0.0);
    m_fade->start();
}

void StudioScrollView::placeThumb()
{
    const std::optional<ScrollThumbMetrics> metrics = m_thumb->metrics();
    if (!metrics) {
        m_thumb->hide();
        return;
    }
    const QRect area = viewport()->geometry();
    const bool leftToRight = layoutDirection() != Qt::RightToLeft;
    QRectF shape;
    if (m_axis == Qt::Vertical) {
        const double x =
            leftToRight ? area.right() + 1 - kInset - kThickness : area.left() + kInset;
        shape =
            QRectF(x, area.top() + kInset + metrics->thumbOffset, kThickness, metrics->thumbLength);
    } else {
        const double x =
            leftToRight ? area.left() + kInset + metrics->thumbOffset
                        : area.right() + 1 - kInset - metrics->thumbOffset - metrics->thumbLength;
        shape =
            QRectF(x, area.bottom() + 1 - kInset - kThickness, metrics->thumbLength, kThickness);
    }
    m_thumb->place(shape);
    m_thumb->show();
    m_thumb->raise();
}

void StudioScrollView::enterEvent(QEnterEvent *event)
{
    QScrollArea::enterEvent(event);
    setHovered(true);
}

void StudioScrollView::leaveEvent(QEvent *event)
{
    QScrollArea::leaveEvent(event);
    setHovered(false);
}

void StudioScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeThumb();
}

void StudioScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    placeThumb();
}

bool StudioScrollView::viewportEvent(QEvent *event)
{
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        placeThumb();
    }
    return handled;
}

} // namespace kestio
