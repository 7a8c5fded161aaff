#include <KestioViews/RecordingSetupView.h>
#include <KestioViews/StudioScreens.h>

namespace kestio {

QWidget *makeSetupScreen(const StudioScreenContext &context, QWidget *parent)
{
    return new RecordingSetupView(context.model,
                                  context.services,
                                  context.preview,
                                  context.showMusicLibrary,
                                  parent);
}

} // namespace kestio
