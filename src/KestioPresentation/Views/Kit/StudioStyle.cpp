#include "Kit/ThemeState.h"

#include <KestioViews/StudioStyle.h>

#include <QFontDatabase>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <array>

namespace kestio::StudioStyle {

namespace {

bool g_dark = false;

constexpr const char *kControlSizeProperty = "kestioControlSize";

QColor rgb(unsigned value)
{
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Anything that is not dark resolves light.
QColor adaptive(unsigned light, unsigned dark)
{
    return rgb(g_dark ? dark : light);
}

struct TextStyleValue
{
    int pixels;
    QFont::Weight weight;
};

TextStyleValue textStyle(TextStyle style)
{
    switch (style) {
    case TextStyle::Title:
        return {22, QFont::Normal};
    case TextStyle::Title2:
        return {17, QFont::Normal};
    case TextStyle::Headline:
        return {13, QFont::DemiBold};
    case TextStyle::Body:
        return {13, QFont::Normal};
    case TextStyle::Callout:
        return {12, QFont::Normal};
    case TextStyle::Subheadline:
        return {11, QFont::Normal};
    case TextStyle::Caption:
        return {10, QFont::Normal};
    case TextStyle::Caption2:
        return {10, QFont::Normal};
    }
    return {13, QFont::Normal};
}

} // namespace

namespace detail {

void setDark(bool dark)
{
    g_dark = dark;
}

} // namespace detail

bool isDark()
{
    return g_dark;
}

QColor canvas()
{
    return adaptive(0xF7F8FB, 0x242833);
}

QColor panel()
{
    return adaptive(0xFFFFFF, 0x303541);
}

QColor well()
{
    return adaptive(0xEAEFF5, 0x181D26);
}

QColor settingsBackground()
{
    return canvas();
}

QColor settingsGroup()
{
    return panel();
}

QColor hairline()
{
    return primary(0.1);
}

QColor accent()
{
    return adaptive(0xFF493C, 0xFF7567);
}

QColor actionFill()
{
    return adaptive(0xF34140, 0xFF594F);
}

QLinearGradient newRecordingBackground(const QRectF &area, Qt::LayoutDirection direction)
{
    const bool leftToRight = direction != Qt::RightToLeft;
    QLinearGradient gradient(leftToRight ? area.topLeft() : area.topRight(),
                             leftToRight ? area.bottomRight() : area.bottomLeft());
    gradient.setColorAt(0, adaptive(0xFFF1DC, 0x533C33));
    gradient.setColorAt(1, adaptive(0xFFE2E9, 0x51313F));
    return gradient;
}

QColor primaryLabel()
{
    return adaptive(0x1E2128, 0xF1F3F7);
}

QColor secondaryLabel()
{
    return primary(0.55);
}

QColor tertiaryLabel()
{
    return primary(0.3);
}

QColor primary(qreal opacity)
{
    QColor colour = primaryLabel();
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QStringList interfaceFamilies()
{
    static const std::array<const char *, 4> preferred = {"Noto Sans CJK SC",
                                                          "Noto Sans SC",
                                                          "Noto Sans",
                                                          "DejaVu Sans"};
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char *name : preferred) {
        const QString family = QString::fromLatin1(name);
        if (installed.contains(family)) {
            families.append(family);
            break;
        }
    }
    const QString fallback = QStringLiteral("DejaVu Sans");
    if (!families.contains(fallback)) {
        families.append(fallback);
    }
    return families;
}

QFont font(TextStyle style)
{
    return font(style, textStyle(style).weight);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result;
    result.setFamilies(interfaceFamilies());
    result.setPixelSize(textStyle(style).pixels);
    result.setWeight(weight);
    return result;
}

QFont sectionTitle()
{
    return font(TextStyle::Headline);
}

QFont groupTitle()
{
    return font(TextStyle::Subheadline, QFont::DemiBold);
}

int controlHeight(ControlSize size)
{
    switch (size) {
    case ControlSize::Mini:
        return 18;
    case ControlSize::Small:
        return 22;
    case ControlSize::Regular:
        return 26;
    case ControlSize::Large:
        return 32;
    }
    return 26;
}

int controlFontPixels(ControlSize size)
{
    switch (size) {
    case ControlSize::Mini:
        return 10;
    case ControlSize::Small:
        return 11;
    case ControlSize::Regular:
    case ControlSize::Large:
        return 13;
    }
    return 13;
}

void setControlSize(QWidget *control, ControlSize size)
{
    control->setProperty(kControlSizeProperty, static_cast<int>(size));
    QFont controlFont = control->font();
    controlFont.setPixelSize(controlFontPixels(size));
    control->setFont(controlFont);
    control->setMinimumHeight(controlHeight(size));
    control->updateGeometry();
}

ControlSize controlSize(const QWidget *control)
{
    const QVariant value = control->property(kControlSizeProperty);
    if (!value.isValid()) {
        return ControlSize::Regular;
    }
    return static_cast<ControlSize>(value.toInt());
}

} // namespace kestio::StudioStyle
