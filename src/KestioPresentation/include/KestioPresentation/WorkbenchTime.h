#pragma once

#include <QString>

namespace kestio {

// The editor's time text, "m:ss.hh": the minutes zero-padded to at least
// `minimumMinuteDigits`, the hundredths rounded half away from zero. Negative and
// non-finite seconds read as 0, and times beyond what the minutes can count read as the
// largest one, so a hand-edited duration cannot overflow the conversion. Any thread.
QString workbenchTime(double seconds, int minimumMinuteDigits);

} // namespace kestio
