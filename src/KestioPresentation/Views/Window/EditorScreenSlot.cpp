#include <KestioViews/EditorInspector.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/StudioScreens.h>

namespace kestio {

QWidget *makeEditorScreen(const StudioScreenContext &context, QWidget *parent)
{
    auto *workbench = new EditorWorkbench(context.model, EditorShortcuts::shared(), parent);
    workbench->setRevealFile(context.services.revealFile);
    workbench->setKeyboardLayout(context.services.keyboardLayout);
    workbench->setTimeline(new EditorTimelineView(context.model, EditorShortcuts::shared()));
    auto *inspector = new EditorInspector(context.model, context.services);
    inspector->bindTo(*workbench);
    workbench->setInspector(inspector);
    return workbench;
}

} // namespace kestio
