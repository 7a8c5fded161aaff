#pragma once

#include <KestioViews/StudioViewServices.h>

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace kestio {

class StudioModel;

// The studio's tray icon and its menu: whether something is being recorded (by the studio
// or an agent), stopping it, the workbench, the settings and quitting. The menu's lines are
// built again each time it opens; the icon follows the stage and the agent session. The
// icon appears once a tray host does. Main thread; reads the controller, owns the icon.
class StudioMenuBar final : public QObject
{
    Q_OBJECT
public:
    StudioMenuBar(StudioModel &model, StudioViewServices services, QObject *parent = nullptr);
    ~StudioMenuBar() override;

    // The two images, each drawn once: the artwork, and for recording an accent dot on it.
    static QIcon menuBarIcon(bool recording);
    // The artwork's resource; the film symbol stands in when it is missing.
    static void setArtworkResource(const QString &resource);

    bool recordingLook() const;
    // "Kestio 正在录制" looked up while recording, else the plain "Kestio".
    QString accessibleLabel() const;
    QSystemTrayIcon *trayIcon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }
    // How often the menu's lines were built.
    int rebuilds() const { return m_rebuilds; }

    void rebuildMenu();

private:
    void refreshIcon();
    void openStudio();

    QPointer<StudioModel> m_model;
    StudioViewServices m_services;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_shownRecording = false;
    int m_rebuilds = 0;
};

} // namespace kestio
