#pragma once

#include <KestioPresentation/StudioShell.h>

#include <functional>

namespace kestio {

// The studio shell over Qt Widgets: alerts as message boxes (first button the default and
// what Escape gives), a non-native file dialog filtered by MIME types, hiding and showing
// the studio's own windows, and the main display from the capture layer. Hiding spares the
// tray icon's window and menus; without a tray it minimizes instead, so a recording can
// always be reached and stopped. Main thread; owns nothing but its two probes.
class WidgetStudioShell final : public StudioShell
{
public:
    // Without `trayAvailable`, there is no tray.
    explicit WidgetStudioShell(std::function<std::uint32_t()> mainDisplay,
                               std::function<bool()> trayAvailable = {});

    void hideStudio() override;
    void unhideStudio() override;
    void activateStudio() override;
    int runAlert(const StudioAlert &alert) override;
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &panel) override;
    std::uint32_t mainDisplayID() override;

private:
    std::function<std::uint32_t()> m_mainDisplay;
    std::function<bool()> m_trayAvailable;
};

} // namespace kestio
