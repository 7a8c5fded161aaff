#include "Kit/StudioWidgetStyle.h"

#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>

namespace kestio {

namespace {

const QPushButton *prominentButton(const QWidget *widget)
{
    const auto *button = qobject_cast<const QPushButton *>(widget);
    return button && StudioSecondaryButtonStyle::isProminent(button) ? button : nullptr;
}

QColor mixed(const QColor &base, const QColor &over, qreal amount)
{
    const auto blend = [amount](float a, float b) {
        return static_cast<float>(a + (b - a) * static_cast<float>(amount));
    };
    return QColor::fromRgbF(blend(base.redF(), over.redF()),
                            blend(base.greenF(), over.greenF()),
                            blend(base.blueF(), over.blueF()),
                            blend(base.alphaF(), over.alphaF()));
}

} // namespace

StudioWidgetStyle::StudioWidgetStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

QPalette StudioWidgetStyle::palette()
{
    const bool dark = StudioStyle::isDark();
    const QColor text = StudioStyle::primaryLabel();
    const QColor disabledText = StudioStyle::tertiaryLabel();
    const QColor window = StudioStyle::canvas();
    const QColor base = dark ? StudioStyle::well() : StudioStyle::panel();
    const QColor button = dark ? QColor(0x3A, 0x40, 0x4D) : QColor(0xFF, 0xFF, 0xFF);
    const QColor white(0xFF, 0xFF, 0xFF);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, StudioStyle::well());
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, StudioStyle::tertiaryLabel());
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, StudioStyle::accent());
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, StudioStyle::accent());
    p.setColor(QPalette::LinkVisited, StudioStyle::accent());
    p.setColor(QPalette::ToolTipBase, StudioStyle::panel());
    p.setColor(QPalette::ToolTipText, text);
    // Fusion's bevels and frames.
    p.setColor(QPalette::Light, dark ? button.lighter(125) : white);
    p.setColor(QPalette::Midlight, dark ? button.lighter(110) : QColor(0xF0, 0xF1, 0xF4));
    p.setColor(QPalette::Mid, dark ? button.darker(130) : QColor(0xC9, 0xCD, 0xD4));
    p.setColor(QPalette::Dark, dark ? button.darker(160) : QColor(0xA9, 0xAE, 0xB8));
    p.setColor(QPalette::Shadow, dark ? QColor(0x0C, 0x0E, 0x12) : QColor(0x76, 0x7B, 0x85));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Button, mixed(button, window, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Base, mixed(base, window, 0.5));
    return p;
}

QPalette StudioWidgetStyle::standardPalette() const
{
    return palette();
}

void StudioWidgetStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton *>(widget)) {
        widget->setAttribute(Qt::WA_Hover, true);
    }
}

void StudioWidgetStyle::drawControl(ControlElement element,
                                    const QStyleOption *option,
                                    QPainter *painter,
                                    const QWidget *widget) const
{
    const QPushButton *button = prominentButton(widget);
    const auto *buttonOption = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button || !buttonOption) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (element == CE_PushButtonBevel) {
        const bool enabled = option->state & State_Enabled;
        const bool pressed = option->state & (State_Sunken | State_On);
        const bool hovered = option->state & State_MouseOver;
        QColor fill = StudioStyle::actionFill();
        if (!enabled) {
            fill.setAlphaF(0.4f);
        } else if (pressed) {
            fill = fill.darker(115);
        } else if (hovered) {
            fill = fill.lighter(106);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRectF bounds = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min<qreal>(7, bounds.height() / 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(bounds, radius, radius);
        if (option->state & State_HasFocus) {
            QPen ring(StudioStyle::accent(), 2);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(ring);
            painter->drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
            painter->setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 0xB0), 1));
            painter->drawRoundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5),
                                     radius - 2.5,
                                     radius - 2.5);
        }
        painter->restore();
        return;
    }
    if (element == CE_PushButtonLabel) {
        QStyleOptionButton white = *buttonOption;
        const QColor text = (option->state & State_Enabled) ? QColor(0xFF, 0xFF, 0xFF)
                                                            : QColor(0xFF, 0xFF, 0xFF, 0xC0);
        white.palette.setColor(QPalette::ButtonText, text);
        white.palette.setColor(QPalette::Disabled, QPalette::ButtonText, text);
        white.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &white, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void StudioWidgetStyle::drawPrimitive(PrimitiveElement element,
                                      const QStyleOption *option,
                                      QPainter *painter,
                                      const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && prominentButton(widget)) {
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize StudioWidgetStyle::sizeFromContents(ContentsType type,
                                          const QStyleOption *option,
                                          const QSize &size,
                                          const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton && widget) {
        const StudioStyle::ControlSize controlSize = StudioStyle::controlSize(widget);
        result.setHeight(std::max(result.height(), StudioStyle::controlHeight(controlSize)));
        if (controlSize == StudioStyle::ControlSize::Large) {
            result.setWidth(result.width() + 16);
        }
    }
    return result;
}

} // namespace kestio
