#pragma once

#include <QColor>
#include <QString>

class QLabel;

namespace kestio {

// Outside text (names, titles, notices) is shown as plain text, never as rich text.
namespace StudioText {

// A label set to show `text` literally.
void setPlainText(QLabel *label, const QString &text);
// Gives the label its own text colour (call it again on QEvent::PaletteChange, since the
// colour is resolved for the appearance in force).
void setColour(QLabel *label, const QColor &colour);
// `text` as a tooltip that shows it literally (escaped, wrapped like plain text).
QString plainToolTip(const QString &text);

} // namespace StudioText

} // namespace kestio
