#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestio {

// A modal question with its buttons, first button the default.
struct StudioAlert
{
    QString message;
    QString informativeText;
    QStringList buttons;
};

// A modal choice of existing files.
struct StudioOpenPanel
{
    // Concrete MIME type names the panel offers.
    QStringList mimeTypes;
    bool allowsMultipleSelection = false;
    // The confirm button's text.
    QString prompt;
};

// Every MIME type that is or inherits one of `family`/*, as the concrete names a file
// dialog filters by ("audio", "image").
QStringList mimeTypesOf(const QString &family);

// What the application object does for the studio controller: its window, its modal
// panels and the main display. Implemented by the composition root over Qt Widgets and
// by fakes in tests. Main thread only; the modal calls run a nested event loop, so the
// controller re-checks its state after each.
class StudioShell
{
public:
    virtual ~StudioShell() = default;

    virtual void hideStudio() = 0;
    // Showing the studio again is unhideStudio(), the controller's reopenStudio, then
    // activateStudio().
    virtual void unhideStudio() = 0;
    virtual void activateStudio() = 0;
    // The index of the chosen button.
    virtual int runAlert(const StudioAlert &alert) = 0;
    // The chosen files in the panel's order; empty when cancelled.
    virtual std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &panel) = 0;
    virtual std::uint32_t mainDisplayID() = 0;
};

} // namespace kestio
