#include <KestioViews/RecordingLibraryView.h>
#include <KestioViews/StudioScreens.h>

namespace kestio {

QWidget *makeLibraryScreen(const StudioScreenContext &context, QWidget *parent)
{
    return new RecordingLibraryView(context.model,
                                    context.showMusicLibrary,
                                    context.services.openSettings,
                                    parent);
}

} // namespace kestio
