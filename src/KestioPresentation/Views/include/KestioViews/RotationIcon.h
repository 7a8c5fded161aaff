#pragma once

#include <KestioDomain/ZoomSegment.h>

#include <QPolygonF>
#include <QWidget>

#include <optional>

namespace kestio {

// The drawing on a rotation preset button: a card tilted as `rotation` tilts the zoom, with
// an accent dot on the side or corner that comes closer (in the centre when only z is set,
// none for the front). A rounded tile, accent-tinted when selected; the full width given
// and 34 pixels high. It paints only; the owner's button takes the clicks. Main thread.
class RotationIcon final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 34;

    explicit RotationIcon(QWidget *parent = nullptr);

    void setRotation(const ZoomRotation &rotation);
    const ZoomRotation &rotation() const { return m_rotation; }
    void setSelected(bool selected);
    bool selected() const { return m_selected; }

    // The card's corners around `centre`: top-left, top-right, bottom-right, bottom-left.
    static QPolygonF card(const ZoomRotation &rotation, QPointF centre);
    // Where the dot sits around `centre`; none for the front.
    static std::optional<QPointF> dot(const ZoomRotation &rotation, QPointF centre);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoomRotation m_rotation;
    bool m_selected = false;
};

} // namespace kestio
