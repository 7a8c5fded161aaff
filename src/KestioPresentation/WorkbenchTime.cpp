#include <KestioPresentation/WorkbenchTime.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestio {

QString workbenchTime(double seconds, int minimumMinuteDigits)
{
    // Far beyond any movie, and small enough that the hundredths stay exact in a double.
    constexpr std::int64_t kMostMinutes = std::numeric_limits<std::int32_t>::max();
    constexpr double kMostHundredths = double(kMostMinutes * 6000 + 5999);
    const double t = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    const double rounded = std::min(std::round(t * 100), kMostHundredths);
    const auto hundredths = static_cast<std::int64_t>(rounded);
    const std::int64_t minutes = hundredths / 6000;
    const std::int64_t wholeSeconds = hundredths / 100 - minutes * 60;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, std::max(minimumMinuteDigits, 1), 10, QLatin1Char('0'))
        .arg(wholeSeconds, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

} // namespace kestio
