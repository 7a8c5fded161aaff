#pragma once

#include <QFont>

namespace kestio {

// The typeface of key captions and subtitles. The family is chosen once per process,
// the first installed of a CJK-capable list (so Chinese never renders as boxes), then
// the platform's general font. Needs a QGuiApplication; any thread may call it, and
// each call returns a fresh QFont for the caller's thread.
QFont overlayFont(double pixelSize, bool bold);

} // namespace kestio
