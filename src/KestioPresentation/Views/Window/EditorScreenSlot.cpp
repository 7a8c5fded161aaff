#include "Window/ScreenPlaceholder.h"

#include <KestioViews/StudioScreens.h>

#include <QtGlobal>

namespace kestio {

QWidget *makeEditorScreen(const StudioScreenContext &context, QWidget *parent)
{
    Q_UNUSED(context);
    return makeScreenPlaceholder(QT_TRANSLATE_NOOP("Kestio", "剪辑工作台"), parent);
}

} // namespace kestio
