#include "KestioAppCore/WidgetStudioShell.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace kestio {

namespace {

// The studio's own windows: not the tray icon's (a top-level widget of Qt's own), nor a
// menu, tooltip or other popup.
bool isStudioWindow(const QWidget *window)
{
    if (window->inherits("QSystemTrayIconSys") || qobject_cast<const QMenu *>(window)) {
        return false;
    }
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop
           && type != Qt::SplashScreen;
}

} // namespace

WidgetStudioShell::WidgetStudioShell(std::function<std::uint32_t()> mainDisplay,
                                     std::function<bool()> trayAvailable)
    : m_mainDisplay(std::move(mainDisplay))
    , m_trayAvailable(std::move(trayAvailable))
{}

void WidgetStudioShell::hideStudio()
{
    const bool tray = m_trayAvailable && m_trayAvailable();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!isStudioWindow(window)) {
            continue;
        }
        const bool visible = window->isVisible() && !window->isMinimized();
        window->setProperty("kestioWasVisible", visible);
        window->setProperty("kestioMinimized", visible && !tray);
        if (!visible) {
            continue;
        }
        // With no tray the window stays one click away in the task bar.
        if (tray) {
            window->hide();
        } else {
            window->showMinimized();
        }
    }
}

void WidgetStudioShell::unhideStudio()
{
    // Only windows the studio had shown come back; the controller's reopenStudio opens
    // the main window when there is none.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->property("kestioWasVisible").toBool()) {
            window->setProperty("kestioWasVisible", false);
            if (window->property("kestioMinimized").toBool()) {
                window->setProperty("kestioMinimized", false);
                window->showNormal();
            } else {
                window->show();
            }
        }
    }
}

void WidgetStudioShell::activateStudio()
{
    // A window manager may refuse focus; nothing depends on it.
    if (QWidget *window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
        return;
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

int WidgetStudioShell::runAlert(const StudioAlert &alert)
{
    QMessageBox box;
    // Outside text is shown as plain text.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    std::vector<QPushButton *> buttons;
    for (const QString &title : alert.buttons) {
        buttons.push_back(box.addButton(title, QMessageBox::AcceptRole));
    }
    if (buttons.empty()) {
        buttons.push_back(box.addButton(QMessageBox::Ok));
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.front());
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::vector<std::filesystem::path> WidgetStudioShell::runOpenPanel(const StudioOpenPanel &panel)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                     : QFileDialog::ExistingFile);
    if (!panel.mimeTypes.isEmpty()) {
        dialog.setMimeTypeFilters(panel.mimeTypes);
    }
    if (!panel.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    }
    std::vector<std::filesystem::path> chosen;
    if (dialog.exec() != QDialog::Accepted) {
        return chosen;
    }
    for (const QString &file : dialog.selectedFiles()) {
        chosen.emplace_back(QFile::encodeName(file).toStdString());
    }
    return chosen;
}

std::uint32_t WidgetStudioShell::mainDisplayID()
{
    return m_mainDisplay ? m_mainDisplay() : 0;
}

} // namespace kestio
