#include <KestioViews/StudioApplicationMenu.h>
#include <KestioViews/StudioView.h>
#include <KestioViews/StudioWindow.h>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace kestio {

StudioWindow::StudioWindow(StudioModel &model, StudioViewServices services, QWidget *parent)
    : QMainWindow(parent)
    , m_view(new StudioView(model, services, this))
    , m_menu(new StudioApplicationMenu(menuBar(), this, services))
{
    setObjectName(QStringLiteral("studio"));
    // The product's name, shown as it is.
    setWindowTitle(QStringLiteral("Kestio"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    setCentralWidget(m_view);
}

void StudioWindow::present()
{
    if (!m_placed) {
        m_placed = true;
        // No restoration: the default size, centred, each time the window is made.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

} // namespace kestio
