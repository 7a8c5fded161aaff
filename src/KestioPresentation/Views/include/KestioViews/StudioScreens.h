#pragma once

#include <KestioViews/StudioViewServices.h>

#include <functional>

class QWidget;

namespace kestio {

class SetupPreview;
class StudioModel;

// What the studio window gives each screen it shows. The references live as long as the
// window's content.
struct StudioScreenContext
{
    StudioModel &model;
    const StudioViewServices &services;
    // The setup's still preview and its request identity.
    SetupPreview &preview;
    // Presents the music library sheet in its manage mode.
    std::function<void()> showMusicLibrary;
};

// The screens of the studio window, one factory each, each in its own file so that a
// screen replaces only its own. The window names what they return ("studio.library",
// "studio.setup", "studio.editor", "studio.actionBar", "musicLibrary") and owns it.

// The recording library.
QWidget *makeLibraryScreen(const StudioScreenContext &context, QWidget *parent);
// The recording setup; one for the four recording stages.
QWidget *makeSetupScreen(const StudioScreenContext &context, QWidget *parent);
// The editor, made with its initial state each time editing begins.
QWidget *makeEditorScreen(const StudioScreenContext &context, QWidget *parent);
// The bottom action bar of the recording stages.
QWidget *makeRecordingActionBar(const StudioScreenContext &context, QWidget *parent);
// The music library sheet's content in manage mode; the window shows it as a sheet.
QWidget *makeMusicLibrarySheet(const StudioScreenContext &context, QWidget *parent);
// The settings window's content.
QWidget *
makeSettingsContent(StudioModel &model, const StudioViewServices &services, QWidget *parent);

} // namespace kestio
