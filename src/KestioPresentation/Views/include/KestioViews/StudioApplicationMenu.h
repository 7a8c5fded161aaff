#pragma once

#include <KestioViews/StudioViewServices.h>

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kestio {

// The studio's application menu in its window's menu bar: "Kestio" (about, the update
// group while the updater reports settings, settings, quit), the edit menu acting on the
// focused text field only, and the window menu (minimize, close). No item creates
// anything. Its keys are the set an editor shortcut may not take. Window shortcuts only.
// Main thread; owned by the menu bar.
class StudioApplicationMenu final : public QObject
{
    Q_OBJECT

public:
    StudioApplicationMenu(QMenuBar *bar, QWidget *window, StudioViewServices services);

    // Every action of the menu, the update group's included while it is there.
    QList<QAction *> actions() const;

    // Every key of the menu, without a window: an editor shortcut may not take one (the
    // shortcut settings check against these).
    static QList<QKeySequence> shortcuts();

    // Whether `widget` is a text field the edit menu acts on.
    static bool isTextField(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *
    addAction(QMenu *menu, const char *objectName, const char *titleKey, QAction *before = nullptr);
    void retranslate();
    void updatesDidChange();
    void updateEditActions();
    void editFocused(const char *slot);
    void showAbout();

    QMenuBar *m_bar;
    QPointer<QWidget> m_window;
    StudioViewServices m_services;
    QMenu *m_kestio;
    QMenu *m_edit;
    QMenu *m_windowMenu;
    QAction *m_about;
    QAction *m_updatesSeparator = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_automaticUpdates = nullptr;
    QAction *m_settings;
    QAction *m_quit;
    QList<QAction *> m_editActions;
    QAction *m_minimize;
    QAction *m_close;
};

} // namespace kestio
