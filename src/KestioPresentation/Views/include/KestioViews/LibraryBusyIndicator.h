#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kestio {

// The indeterminate progress indicator of the library screen: twelve spokes in the
// secondary label colour, the brightest one turning once a second. `Small` is the header's
// and the card's size, `Regular` the list's. Main thread.
class LibraryBusyIndicator final : public QWidget
{
    Q_OBJECT

public:
    enum class Size {
        Small,
        Regular,
    };

    explicit LibraryBusyIndicator(Size size, QWidget *parent = nullptr);

    static int diameter(Size size);
    // One frame of the indicator centred in `area`; `phase` 0…1 is the turn.
    static void paint(QPainter &painter, const QRectF &area, qreal phase);
    // A turning animation that repaints `owner`; it runs while started.
    static QVariantAnimation *makeTurn(QWidget *owner);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Size m_size;
    QVariantAnimation *m_turn;
};

} // namespace kestio
