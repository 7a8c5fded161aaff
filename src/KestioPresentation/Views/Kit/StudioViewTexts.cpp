#include <KestioViews/StudioViewTexts.h>

#include <QtGlobal>

namespace kestio {

namespace {

const char *const kViewTextKeys[] = {
    // The appearance options.
    QT_TRANSLATE_NOOP("Kestio", "跟随系统"),
    QT_TRANSLATE_NOOP("Kestio", "浅色"),
    QT_TRANSLATE_NOOP("Kestio", "深色"),
};

} // namespace

std::span<const char *const> studioViewTextKeys()
{
    return kViewTextKeys;
}

} // namespace kestio
