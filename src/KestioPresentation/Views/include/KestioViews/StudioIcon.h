#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestio {

// The studio's own icon set, one SVG per symbol name the screens use ("gearshape",
// "play.fill", …), drawn at the device pixel ratio and tinted when painted, so an adaptive
// tint follows the theme. An unknown name gives a null icon. Main thread.
namespace StudioIcon {

using Tint = std::function<QColor()>;

// Tinted with `tint` at paint time; without one, the primary label colour (tertiary when
// the icon is drawn disabled).
QIcon named(const QString &name, Tint tint = {});
QIcon named(const QString &name, const QColor &tint);
// One rendering at `size` device-independent pixels and `devicePixelRatio`.
QPixmap pixmap(const QString &name, QSize size, qreal devicePixelRatio, const QColor &tint);

bool exists(const QString &name);
// Every name of the set, sorted.
QStringList names();

// The application's own icon (io.kestio.Kestio), in its colours.
QIcon applicationIcon();
// Its SVG, for the desktop entry's hicolor/scalable/apps.
QString applicationIconResource();

} // namespace StudioIcon

} // namespace kestio
