#include <KestioViews/RecordingSetupView.h>
#include <KestioViews/StudioScreens.h>

namespace kestio {

QWidget *makeRecordingActionBar(const StudioScreenContext &context, QWidget *parent)
{
    return new RecordingActionBar(context.model, parent);
}

} // namespace kestio
