#include "Window/ScreenPlaceholder.h"

#include <KestioViews/StudioScreens.h>

#include <QtGlobal>

namespace kestio {

QWidget *makeSetupScreen(const StudioScreenContext &context, QWidget *parent)
{
    Q_UNUSED(context);
    return makeScreenPlaceholder(QT_TRANSLATE_NOOP("Kestio", "录制设置"), parent);
}

} // namespace kestio
