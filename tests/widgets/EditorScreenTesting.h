#pragma once

#include "StudioEditingTesting.h"

#include <KestioTestSupport/TempDir.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QSettings>

#include <memory>

namespace kestio::test {

// The controller in the editor (its renders and exports on the test's command), the light
// theme and a shortcut store over a settings file of its own, for the suites that build
// the editing screen; the screen the test makes in `workbench` goes before the controller, and the
// light theme comes back after each test.
class EditorScreenFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        StudioTheme::light().apply();
        settings =
            std::make_unique<QSettings>(QString::fromStdString((dir / "shortcuts.ini").string()),
                                        QSettings::IniFormat);
        shortcuts = std::make_unique<EditorShortcuts>(*settings);
    }

    void TearDown() override
    {
        workbench.reset();
        QApplication::processEvents();
        StudioTheme::light().apply();
        EditorFixture::TearDown();
    }

    TempDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<EditorShortcuts> shortcuts;
    std::unique_ptr<EditorWorkbench> workbench;
};

} // namespace kestio::test
