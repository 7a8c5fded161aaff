#pragma once

#include <KestioViews/SearchableSourcePicker.h>

#include <QIcon>
#include <QRect>

class QPainter;

namespace kestio::SourceAppIcon {

inline constexpr int kSize = 16;

// The icon of the application with that process id, or the "app" symbol when it has none.
QIcon icon(const ApplicationIconProvider &icons, std::int32_t processID);
// Draws it fitted into a 16 × 16 square centred vertically at the left of `box`, from the
// icon's largest size so a scaled screen stays sharp.
void paint(QPainter &painter, const QRect &box, const QIcon &icon, bool enabled = true);

} // namespace kestio::SourceAppIcon
