#include "KestioApplication/LocalizedCompare.h"

#include <QCollator>
#include <QLocale>
#include <QString>

namespace kestio {

namespace {

QLocale collationLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return locale;
}

QCollator makeCollator(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}

} // namespace

int localizedStandardCompare(std::string_view left, std::string_view right)
{
    // A collator per thread (QCollator is not safe to share), made again when the default
    // locale changes.
    thread_local QLocale locale = collationLocale();
    thread_local QCollator collator = makeCollator(locale);
    if (const QLocale current = collationLocale(); current != locale) {
        locale = current;
        collator = makeCollator(locale);
    }
    const int order =
        collator.compare(QString::fromUtf8(left.data(), static_cast<qsizetype>(left.size())),
                         QString::fromUtf8(right.data(), static_cast<qsizetype>(right.size())));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace kestio
