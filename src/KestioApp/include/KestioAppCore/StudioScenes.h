#pragma once

#include <KestioViews/StudioViewServices.h>
#include <KestioViews/StudioWindow.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kestio {

class StudioModel;

// The studio's scenes, each made when first needed: the main window, the settings window
// and (with the tray) the tray's slot. Installs the controller's reopen action (make the
// window when there is none, show, raise, activate) now and again whenever the scenes would
// be evaluated again: on every language change and every new report of the update settings.
// Main thread; owns the windows it makes (they delete themselves when closed) and holds
// the controller weakly.
class StudioScenes final : public QObject
{
    Q_OBJECT

public:
    // `services` is completed here with openStudio and openSettings.
    StudioScenes(StudioModel &model, StudioViewServices services, QObject *parent = nullptr);
    ~StudioScenes() override;

    void openStudio();
    void openSettings();
    // The main window while it exists.
    StudioWindow *studioWindow() const { return m_window; }
    QWidget *settingsWindow() const { return m_settings; }
    const StudioViewServices &services() const { return m_services; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installReopen();

    QPointer<StudioModel> m_model;
    StudioViewServices m_services;
    QPointer<StudioWindow> m_window;
    QPointer<QWidget> m_settings;
};

} // namespace kestio
