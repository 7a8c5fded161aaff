#pragma once

#include <KestioPresentation/LoginItem.h>
#include <KestioViews/StudioViewServices.h>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace kestio {

class EditorShortcuts;
class SettingsSwitch;
class ShortcutSettingsView;

// The settings window's content, 460 wide: the settings page (language, appearance,
// launching at login, the updates when there is an updater, the shortcuts row) or, in its
// place, the shortcut page with its back button. Its height follows the page shown.
// Main thread.
class StudioSettingsView final : public QWidget
{
    Q_OBJECT
public:
    StudioSettingsView(const StudioViewServices &services,
                       EditorShortcuts &shortcuts,
                       QWidget *parent = nullptr);

    bool showingShortcuts() const { return m_showingShortcuts; }
    void setShowingShortcuts(bool showing);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeSettingsPage();
    QWidget *makeShortcutPage();
    void retranslate();
    void refreshLanguage();
    void refreshTheme();
    void refreshShortcuts();
    void refreshUpdates();
    // Reads the login item's status into the switch.
    void refreshLoginItem();
    void setLaunchAtLogin(bool enabled);

    StudioViewServices m_services;
    EditorShortcuts &m_shortcuts;
    bool m_showingShortcuts = false;
    LoginItem::Status m_loginStatus = LoginItem::Status::NotRegistered;
    QObject *m_watchedWindow = nullptr;

    QWidget *m_settingsPage = nullptr;
    QWidget *m_shortcutPage = nullptr;
    QToolButton *m_language = nullptr;
    QToolButton *m_theme = nullptr;
    QLabel *m_loginTitle = nullptr;
    SettingsSwitch *m_login = nullptr;
    QWidget *m_updateDivider = nullptr;
    QWidget *m_updateRow = nullptr;
    QLabel *m_updateTitle = nullptr;
    QPushButton *m_check = nullptr;
    SettingsSwitch *m_automatic = nullptr;
    QAbstractButton *m_shortcutsRow = nullptr;
    QLabel *m_shortcutsTitle = nullptr;
    QLabel *m_shortcutsSummary = nullptr;
    QToolButton *m_back = nullptr;
    ShortcutSettingsView *m_shortcutView = nullptr;
};

} // namespace kestio
