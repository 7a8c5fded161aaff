#include <KestioAppCore/AppDelegate.h>
#include <KestioControl/ControlChannel.h>
#include <KestioLibraries/FileRecordingStore.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Kestio %s\n", KESTIO_VERSION);
        return 0;
    }
    // XDG: a relative data folder is to be ignored, never resolved against the directory
    // the studio happens to be started in.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] != '/') {
        ::unsetenv("XDG_DATA_HOME");
    }
    const bool forCLI = kestio::AppDelegate::launchedForCLI(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestio"));
    QApplication::setApplicationVersion(QStringLiteral(KESTIO_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Kestio"));
    // Closing the last window never quits: the control server stays available.
    QApplication::setQuitOnLastWindowClosed(false);

    int status = 0;
    {
        kestio::AppDelegate delegate(kestio::FileRecordingStore::defaultRoot(), forCLI);
        if (delegate.start() == kestio::AppDelegate::Start::AlreadyRunning) {
            return forCLI ? kestio::kStudioAlreadyRunningExitStatus : 0;
        }
        status = QApplication::exec();
        delegate.shutDown();
    }
    return status;
}
