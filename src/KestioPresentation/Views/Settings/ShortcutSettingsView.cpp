#include "Settings/SettingsRows.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/ShortcutSettingsView.h>
#include <KestioViews/StudioStyle.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr const char *kUnusable = QT_TRANSLATE_NOOP("Kestio", "此按键不可用，请换一个组合。");
constexpr const char *kTaken = QT_TRANSLATE_NOOP("Kestio", "快捷键已被其他操作使用。");

QString looked(const char *key)
{
    return AppLanguage::current().text(key);
}

// The studio window's menu bar, whose key equivalents a new shortcut may not take.
const QMenuBar *studioMenuBar()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *bar = window->findChild<QMenuBar *>()) {
            return bar;
        }
    }
    return nullptr;
}

} // namespace

ShortcutSettingsView::ShortcutSettingsView(EditorShortcuts &shortcuts, QWidget *parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("settings.shortcutPage"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto *group = new SettingsGroup(this);
    stack->addWidget(group);
    for (std::size_t index = 0; index < kAllEditorActions.size(); ++index) {
        const EditorAction action = kAllEditorActions[index];
        if (index > 0) {
            group->addDivider();
        }
        auto *rowWidget = new QWidget(group);
        auto *row = settingsRow(rowWidget);
        m_titles[index] = new QLabel(rowWidget);
        m_titles[index]->setTextFormat(Qt::PlainText);
        m_buttons[index] = new QPushButton(rowWidget);
        m_buttons[index]->setObjectName(QStringLiteral("settings.shortcut.")
                                        + QString::fromLatin1(rawValue(action)));
        m_buttons[index]->setMinimumWidth(104);
        connect(m_buttons[index], &QPushButton::clicked, this, [this, action] { toggle(action); });
        row->addWidget(m_titles[index]);
        row->addStretch(1);
        row->addWidget(m_buttons[index]);
        group->rows()->addWidget(rowWidget);
    }

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(0, 0, 0, 0);
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("settings.shortcutMessage"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    m_footer->setForegroundRole(QPalette::PlaceholderText);
    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("settings.restoreShortcuts"));
    m_restore->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    connect(m_restore, &QPushButton::clicked, this, [this] {
        m_shortcuts.restoreDefaults();
        setRecording(std::nullopt);
    });
    footer->addWidget(m_footer);
    footer->addStretch(1);
    footer->addWidget(m_restore);
    stack->addLayout(footer);

    connect(&m_shortcuts, &EditorShortcuts::changed, this, &ShortcutSettingsView::refresh);
    refresh();
}

bool ShortcutSettingsView::capture(const EditorKeyPress &press, EditorAction action)
{
    if (press.autoRepeat) {
        return true;
    }
    if (press.key == Qt::Key_Escape) {
        setRecording(std::nullopt);
        return true;
    }
    const std::optional<EditorShortcut> shortcut = EditorShortcut::fromKeyPress(press);
    if (!shortcut || shortcut->conflictsWithMenu(studioMenuBar())) {
        setRecording(action, kUnusable);
        return true;
    }
    if (!m_shortcuts.assign(*shortcut, action)) {
        setRecording(action, kTaken);
        return true;
    }
    setRecording(std::nullopt);
    return true;
}

void ShortcutSettingsView::toggle(EditorAction action)
{
    setRecording(m_recording == action ? std::nullopt : std::optional(action));
}

void ShortcutSettingsView::setRecording(std::optional<EditorAction> action, const char *message)
{
    m_message = message;
    if (action != m_recording) {
        m_recording = action;
        delete m_monitor.data();
        if (action) {
            // Present only while a row records, so the window's keys are otherwise its own.
            m_monitor = new WindowKeyCommands(this);
            m_monitor->setKeyboardLayout(m_layout);
            const QPointer<ShortcutSettingsView> self(this);
            const EditorAction recorded = *action;
            m_monitor->setHandler(
                WindowKeyCommands::Handler{[](const EditorKeyPress &) { return true; },
                                           [self, recorded](const EditorKeyPress &press) {
                                               if (self) {
                                                   self->capture(press, recorded);
                                               }
                                           }});
            m_monitor->show();
        }
    }
    refresh();
}

void ShortcutSettingsView::refresh()
{
    for (std::size_t index = 0; index < kAllEditorActions.size(); ++index) {
        const EditorAction action = kAllEditorActions[index];
        const QString text = m_recording == action
                                 ? looked(QT_TRANSLATE_NOOP("Kestio", "请按快捷键…"))
                                 : m_shortcuts[action].displayName();
        m_titles[index]->setText(looked(title(action)));
        m_buttons[index]->setText(text);
        m_buttons[index]->setAccessibleName(m_titles[index]->text());
        m_buttons[index]->setAccessibleDescription(text);
    }
    if (m_message) {
        m_footer->setText(looked(m_message));
    } else if (m_recording) {
        m_footer->setText(looked(QT_TRANSLATE_NOOP("Kestio", "按 Esc 取消")));
    } else {
        m_footer->clear();
    }
    m_restore->setText(looked(QT_TRANSLATE_NOOP("Kestio", "恢复默认快捷键")));
    m_restore->setEnabled(!m_shortcuts.overrides().empty());
}

void ShortcutSettingsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

void ShortcutSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    filterWindowEvents(this, m_watchedWindow);
}

void ShortcutSettingsView::hideEvent(QHideEvent *event)
{
    setRecording(std::nullopt);
    QWidget::hideEvent(event);
}

bool ShortcutSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowDeactivate && m_recording) {
        setRecording(std::nullopt);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestio
