#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/AppUpdates.h>
#include <KestioPresentation/StudioShell.h>
#include <KestioViews/StudioApplicationMenu.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kestio {

namespace {

// The key of each action's title, held on the action itself.
constexpr const char *kTitleKey = "kestioTitleKey";

struct EditItem
{
    const char *objectName;
    const char *titleKey;
    // The text field's own slot.
    const char *slot;
    QKeySequence::StandardKey keys;
};

const EditItem kEditItems[] = {
    {"menu.undo", QT_TRANSLATE_NOOP("Kestio", "撤销"), "undo", QKeySequence::Undo},
    {"menu.redo", QT_TRANSLATE_NOOP("Kestio", "重做"), "redo", QKeySequence::Redo},
    {"menu.cut", QT_TRANSLATE_NOOP("Kestio", "剪切"), "cut", QKeySequence::Cut},
    {"menu.copy", QT_TRANSLATE_NOOP("Kestio", "复制"), "copy", QKeySequence::Copy},
    {"menu.paste", QT_TRANSLATE_NOOP("Kestio", "粘贴"), "paste", QKeySequence::Paste},
    {"menu.selectAll", QT_TRANSLATE_NOOP("Kestio", "全选"), "selectAll", QKeySequence::SelectAll},
};

const QKeySequence kSettingsKeys(Qt::CTRL | Qt::Key_Comma);
const QKeySequence kQuitKeys(Qt::CTRL | Qt::Key_Q);
const QKeySequence kCloseKeys(Qt::CTRL | Qt::Key_W);

} // namespace

QList<QKeySequence> StudioApplicationMenu::shortcuts()
{
    QList<QKeySequence> keys{kSettingsKeys, kQuitKeys, kCloseKeys};
    for (const EditItem &item : kEditItems) {
        keys += QKeySequence::keyBindings(item.keys);
    }
    return keys;
}

StudioApplicationMenu::StudioApplicationMenu(QMenuBar *bar,
                                             QWidget *window,
                                             StudioViewServices services)
    : QObject(bar)
    , m_bar(bar)
    , m_window(window)
    , m_services(std::move(services))
    , m_kestio(new QMenu(bar))
    , m_edit(new QMenu(bar))
    , m_windowMenu(new QMenu(bar))
{
    m_kestio->setObjectName(QStringLiteral("menu.kestio"));
    m_edit->setObjectName(QStringLiteral("menu.edit"));
    m_windowMenu->setObjectName(QStringLiteral("menu.window"));
    bar->addMenu(m_kestio);
    bar->addMenu(m_edit);
    bar->addMenu(m_windowMenu);

    m_about = addAction(m_kestio, "menu.about", QT_TRANSLATE_NOOP("Kestio", "关于 Kestio"));
    connect(m_about, &QAction::triggered, this, &StudioApplicationMenu::showAbout);
    m_kestio->addSeparator();
    m_settings = addAction(m_kestio, "menu.settings", QT_TRANSLATE_NOOP("Kestio", "设置…"));
    m_settings->setShortcut(kSettingsKeys);
    connect(m_settings, &QAction::triggered, this, [this] {
        if (m_services.openSettings) {
            m_services.openSettings();
        }
    });
    m_kestio->addSeparator();
    m_quit = addAction(m_kestio, "menu.quit", QT_TRANSLATE_NOOP("Kestio", "退出 Kestio"));
    m_quit->setShortcut(kQuitKeys);
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_services.requestQuit) {
            m_services.requestQuit(QuitOrigin::Menu);
        }
    });

    for (const EditItem &item : kEditItems) {
        QAction *action = addAction(m_edit, item.objectName, item.titleKey);
        action->setShortcuts(item.keys);
        const char *slot = item.slot;
        connect(action, &QAction::triggered, this, [this, slot] { editFocused(slot); });
        m_editActions.push_back(action);
    }
    m_edit->insertSeparator(m_editActions[2]);
    m_edit->insertSeparator(m_editActions[5]);
    connect(m_edit, &QMenu::aboutToShow, this, &StudioApplicationMenu::updateEditActions);
    connect(qApp, &QApplication::focusChanged, this, &StudioApplicationMenu::updateEditActions);

    m_minimize = addAction(m_windowMenu, "menu.minimize", QT_TRANSLATE_NOOP("Kestio", "最小化"));
    connect(m_minimize, &QAction::triggered, this, [this] {
        if (m_window) {
            m_window->showMinimized();
        }
    });
    m_close = addAction(m_windowMenu, "menu.close", QT_TRANSLATE_NOOP("Kestio", "关闭"));
    m_close->setShortcut(kCloseKeys);
    connect(m_close, &QAction::triggered, this, [this] {
        if (m_window) {
            m_window->close();
        }
    });

    if (m_services.updates) {
        connect(m_services.updates.data(),
                &AppUpdates::settingsChanged,
                this,
                &StudioApplicationMenu::updatesDidChange);
    }
    // The menus re-read their texts when the interface language changes.
    bar->installEventFilter(this);
    updatesDidChange();
    updateEditActions();
    retranslate();
}

QList<QAction *> StudioApplicationMenu::actions() const
{
    QList<QAction *> all;
    for (QMenu *menu : {m_kestio, m_edit, m_windowMenu}) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator()) {
                all.push_back(action);
            }
        }
    }
    return all;
}

bool StudioApplicationMenu::isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) != nullptr
           || qobject_cast<const QTextEdit *>(widget) != nullptr
           || qobject_cast<const QPlainTextEdit *>(widget) != nullptr;
}

bool StudioApplicationMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    return QObject::eventFilter(watched, event);
}

QAction *StudioApplicationMenu::addAction(QMenu *menu,
                                          const char *objectName,
                                          const char *titleKey,
                                          QAction *before)
{
    auto *action = new QAction(menu);
    action->setObjectName(QString::fromUtf8(objectName));
    action->setProperty(kTitleKey, QByteArray(titleKey));
    // The editor's keys come through its own key dispatch, never from here.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setMenuRole(QAction::NoRole);
    menu->insertAction(before, action);
    return action;
}

void StudioApplicationMenu::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    // The product's name is shown as it is.
    m_kestio->setTitle(QStringLiteral("Kestio"));
    m_edit->setTitle(language.text(QT_TRANSLATE_NOOP("Kestio", "编辑")));
    m_windowMenu->setTitle(language.text(QT_TRANSLATE_NOOP("Kestio", "窗口")));
    for (QAction *action : actions()) {
        const QByteArray key = action->property(kTitleKey).toByteArray();
        if (!key.isEmpty()) {
            action->setText(language.text(key.constData()));
        }
    }
}

void StudioApplicationMenu::updatesDidChange()
{
    const std::optional<UpdateSettings> *settings =
        m_services.updates ? &m_services.updates->settings() : nullptr;
    if (settings == nullptr || !settings->has_value()) {
        // Without an updater there are no update items at all, not disabled ones.
        for (QAction *action : {m_updatesSeparator, m_checkForUpdates, m_automaticUpdates}) {
            delete action;
        }
        m_updatesSeparator = m_checkForUpdates = m_automaticUpdates = nullptr;
        return;
    }
    if (!m_checkForUpdates) {
        // After the About item: the update group comes before the About group's separator.
        QAction *aboutSeparator = m_kestio->actions().value(1);
        m_updatesSeparator = m_kestio->insertSeparator(aboutSeparator);
        m_checkForUpdates = addAction(m_kestio,
                                      "menu.checkForUpdates",
                                      QT_TRANSLATE_NOOP("Kestio", "检查更新…"),
                                      aboutSeparator);
        m_automaticUpdates = addAction(m_kestio,
                                       "menu.automaticUpdates",
                                       QT_TRANSLATE_NOOP("Kestio", "自动更新"),
                                       aboutSeparator);
        m_automaticUpdates->setCheckable(true);
        connect(m_checkForUpdates, &QAction::triggered, this, [this] {
            if (m_services.updates && m_services.updates->settings()) {
                // A copy: the check's report may replace the settings meanwhile.
                const auto check = m_services.updates->settings()->check;
                check();
            }
        });
        connect(m_automaticUpdates, &QAction::triggered, this, [this](bool on) {
            if (m_services.updates && m_services.updates->settings()) {
                const auto setAutomatic = m_services.updates->settings()->setAutomatic;
                setAutomatic(on);
            }
            // Shows what the updater reports, also when it did not follow.
            updatesDidChange();
        });
        retranslate();
    }
    m_checkForUpdates->setEnabled((*settings)->canCheck);
    m_automaticUpdates->setChecked((*settings)->automatic);
}

void StudioApplicationMenu::updateEditActions()
{
    QWidget *focus = QApplication::focusWidget();
    const bool enabled =
        focus != nullptr && isTextField(focus) && m_window && focus->window() == m_window;
    for (QAction *action : m_editActions) {
        action->setEnabled(enabled);
    }
}

void StudioApplicationMenu::editFocused(const char *slot)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus != nullptr && isTextField(focus)) {
        QMetaObject::invokeMethod(focus, slot);
    }
}

void StudioApplicationMenu::showAbout()
{
    const AppLanguage language = AppLanguage::current();
    QMessageBox box(m_window);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(language.text(QT_TRANSLATE_NOOP("Kestio", "关于 Kestio")));
    box.setText(QStringLiteral("Kestio"));
    box.setInformativeText(fillPlaceholder(language.text(QT_TRANSLATE_NOOP("Kestio", "版本 %@")),
                                           QCoreApplication::applicationVersion()));
    box.exec();
}

} // namespace kestio
