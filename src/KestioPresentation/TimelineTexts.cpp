#include <KestioPresentation/TimelineTexts.h>

#include <QLocale>

#include <cmath>

namespace kestio {

QString displayRate(PlaybackSpeed speed)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString number = locale.toString(rawValue(speed), 'f', 2);
    // Trailing fraction zeros (and a bare separator) go, so 1 reads "1" and 1.5 "1,5".
    const QString separator = locale.decimalPoint();
    if (number.contains(separator)) {
        while (number.endsWith(locale.zeroDigit())) {
            number.chop(locale.zeroDigit().size());
        }
        if (number.endsWith(separator)) {
            number.chop(separator.size());
        }
    }
    return number + QStringLiteral("×");
}

QString workbenchTime(double seconds)
{
    const long long hundredths =
        std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 100) : 0;
    const long long minutes = hundredths / 6000;
    const long long secs = (hundredths / 100) % 60;
    const long long rest = hundredths % 100;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(secs, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace kestio
