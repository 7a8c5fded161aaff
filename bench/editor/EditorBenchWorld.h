#pragma once

#include <KestioTestSupport/XServer.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kestio::bench {

// What an editor benchmark runs in: a private Xvfb (1280 × 800 at 96 dpi), the xcb
// application in the light theme and a shortcut store over a temporary settings file. It
// exits with 1 when Xvfb or openbox is missing, so a benchmark that cannot run fails loudly.
// Main thread; made first in main().
class EditorBenchWorld
{
public:
    EditorBenchWorld(const char *name, int &argc, char **argv)
        : m_server(checked(name))
        , m_application(argc, argv)
        , m_settings(m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , m_shortcuts(m_settings)
    {
        StudioTheme::light().apply();
    }

    EditorShortcuts &shortcuts() { return m_shortcuts; }

private:
    static test::XServer::Options checked(const char *name)
    {
        test::XServer::Options options;
        options.width = 1280;
        options.height = 800;
        options.dpi = 96;
        if (!test::XServer::available(options)) {
            std::fprintf(stderr, "%s: Xvfb and openbox are needed\n", name);
            std::exit(1);
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return options;
    }

    test::XServer m_server;
    QApplication m_application;
    QTemporaryDir m_folder;
    QSettings m_settings;
    EditorShortcuts m_shortcuts;
};

} // namespace kestio::bench
