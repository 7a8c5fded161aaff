#pragma once

#include <KestioDomain/SpeedSection.h>

#include <QString>

namespace kestio {

// A playback speed as the editor shows it: the factor in the default locale, 0 to 2
// fraction digits, no grouping, then "×" ("0.25×", "1,5×" under de_DE).
QString displayRate(PlaybackSpeed speed);

// A time on the editor's clocks: one minute digit, seconds and hundredths ("0:05.25"),
// hundredths rounded half away from zero; negative and non-finite times read as 0.
QString workbenchTime(double seconds);

} // namespace kestio
