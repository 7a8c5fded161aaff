#include <KestioViews/StudioScreens.h>

#include <QWidget>

namespace kestio {

QWidget *makeRecordingActionBar(const StudioScreenContext &context, QWidget *parent)
{
    Q_UNUSED(context);
    // An empty bar of the bar's height until the recording setup's own exists.
    auto *bar = new QWidget(parent);
    bar->setFixedHeight(52);
    return bar;
}

} // namespace kestio
