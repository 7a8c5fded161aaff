#pragma once

#include <KestioPresentation/StudioShell.h>

#include <functional>

namespace kestio {

// The studio shell over Qt Widgets: alerts as message boxes (first button the default and
// what Escape gives), a non-native file dialog filtered by MIME types, hiding and showing
// the top-level windows, and the main display from the capture layer. Main thread; owns
// nothing but the display lookup.
class WidgetStudioShell final : public StudioShell
{
public:
    explicit WidgetStudioShell(std::function<std::uint32_t()> mainDisplay);

    void hideStudio() override;
    void unhideStudio() override;
    void activateStudio() override;
    int runAlert(const StudioAlert &alert) override;
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &panel) override;
    std::uint32_t mainDisplayID() override;

private:
    std::function<std::uint32_t()> m_mainDisplay;
};

} // namespace kestio
