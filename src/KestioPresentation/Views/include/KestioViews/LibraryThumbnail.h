#pragma once

#include <QObject>
#include <QPainterPath>
#include <QRectF>

#include <functional>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace kestio {

// The rounded 16:9 frame that holds a recording's poster and the new-recording tile: the
// well colour under the content, both clipped to a radius of 14, and a border inside the
// shape that is 2 px of accent while highlighted (pointer over it, or keyboard focus) and
// 1 px of hairline otherwise, changing over 150 ms with an ease-out curve. A helper owned
// by the painted widget that shows it; it repaints its owner while the border animates.
// Main thread.
class LibraryThumbnail final : public QObject
{
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 14;
    static constexpr int kHighlightMilliseconds = 150;

    explicit LibraryThumbnail(QWidget *owner);

    // The frame for a width: 16:9 from the top-left corner.
    static QRectF frame(qreal width);
    static QPainterPath shape(const QRectF &frame);

    bool highlighted() const { return m_highlighted; }
    // Animates the border towards its new look; nothing when it is already there.
    void setHighlighted(bool highlighted);
    // 0 for the plain border, 1 for the highlight; in between while it animates.
    qreal highlight() const { return m_highlight; }
    QVariantAnimation *animation() const { return m_animation; }

    // Draws the well, `content` clipped to the frame's shape, then the border.
    void paint(QPainter &painter,
               const QRectF &frame,
               const std::function<void(QPainter &, const QRectF &)> &content) const;

private:
    QWidget *m_owner;
    QVariantAnimation *m_animation;
    bool m_highlighted = false;
    qreal m_highlight = 0;
};

} // namespace kestio
