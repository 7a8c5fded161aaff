#pragma once

#include <QScrollArea>

#include <optional>

class QVariantAnimation;

namespace kestio {

// Length and offset of the overlay thumb along the scroll axis, in device-independent
// pixels, for a container of length C holding content of length N scrolled by O. None when
// there is nothing to scroll (N ≤ C + 0.5).
struct ScrollThumbMetrics
{
    double thumbLength = 0;
    double thumbOffset = 0;

    static std::optional<ScrollThumbMetrics> of(double container, double content, double offset);
    // The content offset a drag moves to: from `start` by `translation` of the pointer, the
    // track's free length scaled to the scrollable length, clamped to 0…N − C. None when the
    // thumb cannot move (its free length is not positive).
    static std::optional<double>
    dragTarget(double start, double translation, double container, double content);

    friend bool operator==(const ScrollThumbMetrics &, const ScrollThumbMetrics &) = default;
};

class StudioScrollView;

// The thumb: a 5-pixel capsule of the primary colour at 0.35, inset 2 pixels, at the top
// trailing corner (vertical) or the bottom leading corner (horizontal); fully transparent
// unless the pointer is over the scroll view; dragging it scrolls. A child of the scroll
// view laid over its viewport. Main thread.
class StudioScrollbarThumb final : public QWidget
{
    Q_OBJECT

public:
    explicit StudioScrollbarThumb(StudioScrollView *view);

    // 0 (hidden) to 1 (shown); animated by the view on every hover change.
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Where the capsule is drawn, in the thumb widget's coordinates (the widget covers the
    // whole pixels around it); empty without metrics.
    QRectF capsule() const;
    std::optional<ScrollThumbMetrics> metrics() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class StudioScrollView;
    void place(const QRectF &shape);

    StudioScrollView *m_view;
    QRectF m_shape;
    qreal m_opacity = 0;
    bool m_dragging = false;
    QPointF m_pressPoint;
    std::optional<double> m_dragStartOffset;
};

// The studio's scrolling container along one axis: a QScrollArea with both scroll bars off
// and the overlay thumb above the viewport; the wheel, the touchpad and the keys still
// scroll. Hover is the area's own enter and leave; the thumb fades over 150 ms. Main thread.
class StudioScrollView final : public QScrollArea
{
    Q_OBJECT

public:
    explicit StudioScrollView(Qt::Orientation axis, QWidget *parent = nullptr);

    Qt::Orientation axis() const { return m_axis; }
    StudioScrollbarThumb *thumb() const { return m_thumb; }
    bool hovered() const { return m_hovered; }
    QVariantAnimation *fade() const { return m_fade; }

    // Lengths along the axis: the viewport, the content, the current offset.
    double containerLength() const;
    double contentLength() const;
    double contentOffset() const;

    // Scrolls so that the offset along the axis becomes `offset` (clamped); the target is
    // kept, and held again when the content changes size, until a thumb drag ends.
    void scrollTo(double offset);
    const std::optional<double> &target() const { return m_target; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class StudioScrollbarThumb;
    void setHovered(bool hovered);
    void placeThumb();
    void dragEnded();

    Qt::Orientation m_axis;
    StudioScrollbarThumb *m_thumb;
    QVariantAnimation *m_fade;
    bool m_hovered = false;
    std::optional<double> m_target;
};

} // namespace kestio
