#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>
#include <QSize>
#include <QStringList>

class QWidget;

namespace kestio {

// The studio's palette, fonts and control sizes. Every adaptive colour is resolved on each
// call against the application's one "effective dark" value that StudioTheme::apply() sets,
// so a painter that asks at paint time follows a theme change; nothing here may be read
// before main(). Main thread.
namespace StudioStyle {

// True while the applied theme resolves dark.
bool isDark();

QColor canvas();
QColor panel();
QColor well();
QColor settingsBackground();
QColor settingsGroup();
// The primary label colour at 0.1.
QColor hairline();
QColor accent();
QColor actionFill();

// From the top-leading to the bottom-trailing corner of `area`.
QLinearGradient newRecordingBackground(const QRectF &area,
                                       Qt::LayoutDirection direction = Qt::LeftToRight);

// The label colours the platform gives elsewhere: primary is the palette's window text.
QColor primaryLabel();
QColor secondaryLabel();
QColor tertiaryLabel();
// "The primary colour at opacity x".
QColor primary(qreal opacity);

// The platform's text styles, in device-independent pixels.
enum class TextStyle {
    Title,
    Title2,
    Headline,
    Body,
    Callout,
    Subheadline,
    Caption,
    Caption2,
};

// The interface font family list: Noto Sans CJK SC (or the first installed of its
// neighbours), DejaVu Sans behind it.
QStringList interfaceFamilies();
// A text style in the interface font, set with setPixelSize; Headline is semibold.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

QFont sectionTitle();
QFont groupTitle();

// Control sizes: the height of a bordered button and the pixel size of its text.
enum class ControlSize {
    Mini,
    Small,
    Regular,
    Large,
};
int controlHeight(ControlSize size);
int controlFontPixels(ControlSize size);
// Gives a control the font and height of a control size; the studio's widget style reads
// it back when it sizes the control.
void setControlSize(QWidget *control, ControlSize size);
ControlSize controlSize(const QWidget *control);

// Rounded corners of the design ("continuous") are drawn as circular rounded rectangles.
inline constexpr qreal kPreviewWellRadius = 14;

} // namespace StudioStyle

} // namespace kestio
