#include "Window/ScreenPlaceholder.h"

#include <KestioViews/StudioScreens.h>

#include <QWidget>

namespace kestio {

QWidget *
makeSettingsContent(StudioModel &model, const StudioViewServices &services, QWidget *parent)
{
    Q_UNUSED(model);
    Q_UNUSED(services);
    QWidget *content = makeScreenPlaceholder(QT_TRANSLATE_NOOP("Kestio", "设置"), parent);
    content->setMinimumSize(480, 320);
    return content;
}

} // namespace kestio
