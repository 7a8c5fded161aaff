#include "Window/ScreenPlaceholder.h"

#include <KestioViews/StudioScreens.h>

#include <QtGlobal>

namespace kestio {

QWidget *makeMusicLibrarySheet(const StudioScreenContext &context, QWidget *parent)
{
    Q_UNUSED(context);
    return makeScreenPlaceholder(QT_TRANSLATE_NOOP("Kestio", "背景音乐库"), parent);
}

} // namespace kestio
