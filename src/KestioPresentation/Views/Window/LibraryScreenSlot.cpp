#include "Window/ScreenPlaceholder.h"

#include <KestioViews/StudioScreens.h>

#include <QtGlobal>

namespace kestio {

QWidget *makeLibraryScreen(const StudioScreenContext &context, QWidget *parent)
{
    Q_UNUSED(context);
    return makeScreenPlaceholder(QT_TRANSLATE_NOOP("Kestio", "录制库"), parent);
}

} // namespace kestio
