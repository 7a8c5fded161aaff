#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/StudioScreens.h>

namespace kestio {

QWidget *makeEditorScreen(const StudioScreenContext &context, QWidget *parent)
{
    auto *workbench = new EditorWorkbench(context.model, EditorShortcuts::shared(), parent);
    workbench->setRevealFile(context.services.revealFile);
    workbench->setKeyboardLayout(context.services.keyboardLayout);
    return workbench;
}

} // namespace kestio
