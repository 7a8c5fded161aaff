#include "KestioAppCore/WidgetStudioShell.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace kestio {

WidgetStudioShell::WidgetStudioShell(std::function<std::uint32_t()> mainDisplay)
    : m_mainDisplay(std::move(mainDisplay))
{}

void WidgetStudioShell::hideStudio()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        window->setProperty("kestioWasVisible", window->isVisible());
        window->hide();
    }
}

void WidgetStudioShell::unhideStudio()
{
    // Only windows the studio had shown come back; the controller's reopenStudio opens
    // the main window when there is none.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->property("kestioWasVisible").toBool()) {
            window->setProperty("kestioWasVisible", false);
            window->show();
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
