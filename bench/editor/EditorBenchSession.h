#pragma once

// What the editor's benchmarks run on: a private Xvfb with openbox, the application on it
// in the light theme, and a shortcut store over a settings file of its own. Main thread.

#include <KestioTestSupport/XServer.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kestio::bench {

class EditorBenchSession
{
public:
    // `name` begins the message printed when the display cannot be had.
    EditorBenchSession(const char *name, int &argc, char **argv)
    {
        test::XServer::Options options;
        options.width = 1280;
        options.height = 800;
        options.dpi = 96;
        if (!test::XServer::available(options)) {
            std::fprintf(stderr, "%s: Xvfb and openbox are needed\n", name);
            return;
        }
        m_server.emplace(options);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_application.emplace(argc, argv);
        StudioTheme::light().apply();
        m_settings.emplace(m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        m_shortcuts.emplace(*m_settings);
    }

    // False when there is no display (the message has been printed).
    bool ready() const { return m_shortcuts.has_value(); }
    EditorShortcuts &shortcuts() { return *m_shortcuts; }

private:
    std::optional<test::XServer> m_server;
    std::optional<QApplication> m_application;
    QTemporaryDir m_folder;
    std::optional<QSettings> m_settings;
    std::optional<EditorShortcuts> m_shortcuts;
};

} // namespace kestio::bench
