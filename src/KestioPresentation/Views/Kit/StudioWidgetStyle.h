#pragma once

#include <QPalette>
#include <QProxyStyle>

namespace kestio {

// The application's one widget style: Fusion, with push buttons drawn neutral and bordered
// unless they carry the primary-action look (filled with the action colour, white
// semibold text), control sizes honoured, and keyboard focus drawn in the accent colour.
// Colours are read when drawing, never kept. Main thread.
class StudioWidgetStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    StudioWidgetStyle();

    // The palette every standard widget takes for the current appearance.
    static QPalette palette();

    void polish(QWidget *widget) override;
    QPalette standardPalette() const override;
    void drawControl(ControlElement element,
                     const QStyleOption *option,
                     QPainter *painter,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption *option,
                       QPainter *painter,
                       const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type,
                           const QStyleOption *option,
                           const QSize &size,
                           const QWidget *widget) const override;
};

} // namespace kestio
