#pragma once

class QWidget;

namespace kestio {

// Stands where a screen of the studio window goes until that screen exists: an empty
// canvas-coloured area naming it (`titleKey` is looked up).
QWidget *makeScreenPlaceholder(const char *titleKey, QWidget *parent);

} // namespace kestio
