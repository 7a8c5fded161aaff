#pragma once

#include <KestioPresentation/QuitReply.h>

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestio {

class AppUpdates;
class StudioShell;
class TrackPreview;

// What the views reach beyond the controller: the shell and the platform, built by the
// composition root and handed to the studio window, which passes it on to its screens.
// A plain value; a field left empty means the service is not there and its control is
// left out. Later screens add their own fields here.
struct StudioViewServices
{
    // The controller's own shell (panels, alerts), for views that show one themselves.
    std::shared_ptr<StudioShell> shell;
    // Opens (or brings back) the studio window; the window installs it as the
    // controller's reopen action whenever it is shown.
    std::function<void()> openStudio;
    // Asks the one quit door to end the studio.
    std::function<QuitReply(QuitOrigin)> requestQuit;
    // Opens the settings window.
    std::function<void()> openSettings;
    // The software-update settings; null without an updater (no update items then).
    QPointer<AppUpdates> updates;
    // Listening to a music track; null without a way to play sound files.
    std::function<std::unique_ptr<TrackPreview>(const std::filesystem::path &)> makeTrackPreview;
    // Shows an exported file in the desktop's file manager.
    std::function<void(const std::filesystem::path &)> revealFile;
    // The character a key gives with no modifier held, by the key event's native scan
    // code; none when the layout cannot say.
    std::function<std::optional<char32_t>(std::uint32_t)> keyboardLayout;
};

} // namespace kestio
