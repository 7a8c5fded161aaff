#pragma once

#include <QString>

class QLabel;

namespace kestio {

// Outside text (names, titles, notices) is shown as plain text, never as rich text.
namespace StudioText {

// A label set to show `text` literally.
void setPlainText(QLabel *label, const QString &text);
// `text` as a tooltip that shows it literally (escaped, wrapped like plain text).
QString plainToolTip(const QString &text);

} // namespace StudioText

} // namespace kestio
