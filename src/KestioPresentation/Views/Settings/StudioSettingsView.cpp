#include "Settings/SettingsRows.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/AppUpdates.h>
#include <KestioPresentation/StudioShell.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/ShortcutSettingsView.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioScreens.h>
#include <KestioViews/StudioSettingsView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace kestio {

namespace {

constexpr int kWidth = 460;
constexpr int kPadding = 20;
constexpr int kSpacing = 18;

QString looked(const char *key)
{
    return AppLanguage::current().text(key);
}

void storePreference(const char *key, const QString &value)
{
    QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
    settings.setValue(QString::fromLatin1(key), value);
}

QLabel *rowLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The up-and-down chevron of a picker row, over a faint circle.
class PickerChevron final : public QWidget
{
public:
    explicit PickerChevron(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(20, 20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::primary(0.07));
        painter.drawEllipse(rect());
        StudioIcon::named(QStringLiteral("chevron.up.chevron.down"))
            .paint(&painter, rect().adjusted(5, 5, -5, -5));
    }
};

// A row that opens a menu of exclusive choices: title, value, chevron. The title is its
// accessible name, the value its accessible description.
class PickerRow final : public QToolButton
{
public:
    explicit PickerRow(QWidget *parent)
        : QToolButton(parent)
        , m_title(rowLabel(this))
        , m_value(rowLabel(this))
        , m_menu(new QMenu(this))
        , m_choices(new QActionGroup(this))
    {
        setAutoRaise(true);
        setPopupMode(QToolButton::InstantPopup);
        setMenu(m_menu);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = settingsRow(this);
        row->setSpacing(10);
        row->addWidget(m_title);
        row->addStretch(1);
        row->addWidget(m_value);
        row->addWidget(new PickerChevron(this));
        m_value->setForegroundRole(QPalette::PlaceholderText);
        m_choices->setExclusive(true);
        connect(m_choices, &QActionGroup::triggered, this, [this](QAction *action) {
            if (m_chosen) {
                m_chosen(action->data().toString());
            }
        });
    }

    void setChosen(std::function<void(const QString &)> chosen) { m_chosen = std::move(chosen); }

    // Options by raw value and shown text, the current one checked.
    void setOptions(const QList<std::pair<QString, QString>> &options, const QString &current)
    {
        m_menu->clear();
        for (QAction *old : m_choices->actions()) {
            m_choices->removeAction(old);
        }
        for (const auto &[raw, text] : options) {
            QAction *option = m_menu->addAction(text);
            option->setObjectName(raw);
            option->setData(raw);
            option->setCheckable(true);
            option->setChecked(raw == current);
            m_choices->addAction(option);
        }
    }

    void setTexts(const QString &title, const QString &value)
    {
        m_title->setText(title);
        m_value->setText(value);
        setAccessibleName(title);
        setAccessibleDescription(value);
        updateGeometry();
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // The layout's labels are the face; the tool button paints only its focus and hover.
    void paintEvent(QPaintEvent *) override
    {
        if (hasFocus() || underMouse()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(StudioStyle::primary(hasFocus() ? 0.08 : 0.04));
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        }
    }

private:
    QLabel *m_title;
    QLabel *m_value;
    QMenu *m_menu;
    QActionGroup *m_choices;
    std::function<void(const QString &)> m_chosen;
};

// A flat button whose whole face is a row laid out by its own layout.
class RowButton final : public QAbstractButton
{
public:
    explicit RowButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::settingsGroup());
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        if (hasFocus() || isDown()) {
            painter.setBrush(StudioStyle::primary(isDown() ? 0.08 : 0.05));
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
    }
};

class ChevronForward final : public QWidget
{
public:
    explicit ChevronForward(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(10, 12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        StudioIcon::named(QStringLiteral("chevron.forward"), &StudioStyle::tertiaryLabel)
            .paint(&painter, rect());
    }
};

} // namespace

StudioSettingsView::StudioSettingsView(const StudioViewServices &services,
                                       EditorShortcuts &shortcuts,
                                       QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("settings.content"));
    setFixedWidth(kWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);
    m_settingsPage = makeSettingsPage();
    m_shortcutPage = makeShortcutPage();
    stack->addWidget(m_settingsPage);
    stack->addWidget(m_shortcutPage);
    m_shortcutPage->hide();

    connect(&m_shortcuts, &EditorShortcuts::changed, this, &StudioSettingsView::refreshShortcuts);
    if (m_services.updates) {
        connect(m_services.updates.data(),
                &AppUpdates::settingsChanged,
                this,
                &StudioSettingsView::refreshUpdates);
    }
    retranslate();
    refreshUpdates();
}

QWidget *StudioSettingsView::makeSettingsPage()
{
    auto *page = new QWidget(this);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSpacing);

    auto *group = new SettingsGroup(page);
    stack->addWidget(group);

    auto *language = new PickerRow(group);
    language->setObjectName(QStringLiteral("settings.language"));
    language->setChosen([this](const QString &raw) {
        const std::optional<AppLanguage> chosen = AppLanguage::fromRawValue(raw);
        if (!chosen || *chosen == AppLanguage::current()) {
            return;
        }
        storePreference(AppLanguage::preferenceKey, chosen->rawValue());
        applyInterfaceLanguage();
    });
    m_language = language;
    group->rows()->addWidget(language);
    group->addDivider();

    auto *theme = new PickerRow(group);
    theme->setObjectName(QStringLiteral("settings.theme"));
    theme->setChosen([this](const QString &raw) {
        const std::optional<StudioTheme> chosen = StudioTheme::fromRawValue(raw);
        if (!chosen || *chosen == StudioTheme::current()) {
            return;
        }
        storePreference(StudioTheme::preferenceKey, chosen->rawValue());
        chosen->apply();
        refreshTheme();
    });
    m_theme = theme;
    group->rows()->addWidget(theme);
    group->addDivider();

    auto *loginRow = new QWidget(group);
    auto *login = settingsRow(loginRow);
    m_loginTitle = rowLabel(loginRow);
    m_login = new SettingsSwitch(loginRow);
    m_login->setObjectName(QStringLiteral("settings.launchAtLogin"));
    login->addWidget(m_loginTitle);
    login->addStretch(1);
    login->addWidget(m_login);
    connect(m_login, &QAbstractButton::clicked, this, &StudioSettingsView::setLaunchAtLogin);
    m_login->setEnabled(m_services.loginItem != nullptr);
    group->rows()->addWidget(loginRow);

    group->addDivider();
    m_updateDivider = group->rows()->itemAt(group->rows()->count() - 1)->widget();
    m_updateRow = new QWidget(group);
    auto *update = settingsRow(m_updateRow);
    m_updateTitle = rowLabel(m_updateRow);
    m_check = new QPushButton(m_updateRow);
    m_check->setObjectName(QStringLiteral("settings.checkForUpdates"));
    m_automatic = new SettingsSwitch(m_updateRow);
    m_automatic->setObjectName(QStringLiteral("settings.automaticUpdates"));
    update->addWidget(m_updateTitle);
    update->addStretch(1);
    update->addWidget(m_check);
    update->addWidget(m_automatic);
    connect(m_check, &QPushButton::clicked, this, [this] {
        if (m_services.updates && m_services.updates->settings()
            && m_services.updates->settings()->check) {
            m_services.updates->settings()->check();
        }
    });
    connect(m_automatic, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_services.updates && m_services.updates->settings()
            && m_services.updates->settings()->setAutomatic) {
            m_services.updates->settings()->setAutomatic(on);
        }
        refreshUpdates();
    });
    group->rows()->addWidget(m_updateRow);

    auto *shortcuts = new RowButton(page);
    shortcuts->setObjectName(QStringLiteral("settings.shortcuts"));
    auto *shortcutsRow = settingsRow(shortcuts);
    shortcutsRow->setSpacing(8);
    m_shortcutsTitle = rowLabel(shortcuts);
    m_shortcutsSummary = rowLabel(shortcuts);
    m_shortcutsSummary->setObjectName(QStringLiteral("settings.shortcutsSummary"));
    m_shortcutsSummary->setForegroundRole(QPalette::PlaceholderText);
    shortcutsRow->addWidget(m_shortcutsTitle);
    shortcutsRow->addStretch(1);
    shortcutsRow->addWidget(m_shortcutsSummary);
    shortcutsRow->addWidget(new ChevronForward(shortcuts));
    connect(shortcuts, &QAbstractButton::clicked, this, [this] { setShowingShortcuts(true); });
    m_shortcutsRow = shortcuts;
    stack->addWidget(shortcuts);
    return page;
}

QWidget *StudioSettingsView::makeShortcutPage()
{
    auto *page = new QWidget(this);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSpacing);
    m_back = new QToolButton(page);
    m_back->setObjectName(QStringLiteral("settings.back"));
    m_back->setAutoRaise(true);
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setIcon(StudioIcon::named(QStringLiteral("chevron.backward")));
    m_back->setFocusPolicy(Qt::StrongFocus);
    connect(m_back, &QToolButton::clicked, this, [this] { setShowingShortcuts(false); });
    stack->addWidget(m_back, 0, Qt::AlignLeft);
    return page;
}

void StudioSettingsView::setShowingShortcuts(bool showing)
{
    if (showing == m_showingShortcuts) {
        return;
    }
    m_showingShortcuts = showing;
    // The page is made afresh each time, with no row recording and no message; closing it
    // ends any recording.
    delete m_shortcutView;
    if (showing) {
        m_shortcutView = new ShortcutSettingsView(m_shortcuts, m_shortcutPage);
        m_shortcutView->setKeyboardLayout(m_services.keyboardLayout);
        m_shortcutPage->layout()->addWidget(m_shortcutView);
    }
    m_settingsPage->setVisible(!showing);
    m_shortcutPage->setVisible(showing);
    (showing ? static_cast<QWidget *>(m_back) : m_shortcutsRow)->setFocus();
    adjustSize();
    if (QWidget *host = window(); host != this) {
        host->adjustSize();
    }
}

void StudioSettingsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void StudioSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back to the window (from the file manager, say) reads the status again.
    filterWindowEvents(this, m_watchedWindow);
    refreshLoginItem();
}

bool StudioSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate) {
        refreshLoginItem();
    }
    return QWidget::eventFilter(watched, event);
}

void StudioSettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::settingsBackground());
}

void StudioSettingsView::retranslate()
{
    m_loginTitle->setText(looked(QT_TRANSLATE_NOOP("Kestio", "登录时自动启动")));
    m_login->setAccessibleName(m_loginTitle->text());
    m_updateTitle->setText(looked(QT_TRANSLATE_NOOP("Kestio", "自动更新")));
    m_automatic->setAccessibleName(m_updateTitle->text());
    m_check->setText(looked(QT_TRANSLATE_NOOP("Kestio", "检查更新…")));
    m_shortcutsTitle->setText(looked(QT_TRANSLATE_NOOP("Kestio", "快捷键")));
    m_shortcutsRow->setAccessibleName(m_shortcutsTitle->text());
    m_back->setText(looked(QT_TRANSLATE_NOOP("Kestio", "返回设置")));
    refreshLanguage();
    refreshTheme();
    refreshShortcuts();
}

void StudioSettingsView::refreshLanguage()
{
    // Native names, never looked up.
    QList<std::pair<QString, QString>> options;
    for (const AppLanguage &language : AppLanguage::allCases()) {
        options.push_back({language.rawValue(), language.nativeName()});
    }
    const AppLanguage current = AppLanguage::current();
    auto *row = static_cast<PickerRow *>(m_language);
    row->setOptions(options, current.rawValue());
    row->setTexts(looked(QT_TRANSLATE_NOOP("Kestio", "语言")), current.nativeName());
}

void StudioSettingsView::refreshTheme()
{
    QList<std::pair<QString, QString>> options;
    for (const StudioTheme &theme : StudioTheme::allCases()) {
        options.push_back({theme.rawValue(), looked(theme.titleKey())});
    }
    const StudioTheme current = StudioTheme::current();
    auto *row = static_cast<PickerRow *>(m_theme);
    row->setOptions(options, current.rawValue());
    row->setTexts(looked(QT_TRANSLATE_NOOP("Kestio", "外观")), looked(current.titleKey()));
}

void StudioSettingsView::refreshShortcuts()
{
    QStringList names;
    for (EditorAction action :
         {EditorAction::PlayPause, EditorAction::PreviousFrame, EditorAction::NextFrame}) {
        names.push_back(m_shortcuts[action].displayName());
    }
    m_shortcutsSummary->setText(names.join(QStringLiteral(" · ")));
}

void StudioSettingsView::refreshUpdates()
{
    const std::optional<UpdateSettings> settings =
        m_services.updates ? m_services.updates->settings() : std::nullopt;
    m_updateDivider->setVisible(settings.has_value());
    m_updateRow->setVisible(settings.has_value());
    if (settings) {
        m_check->setEnabled(settings->canCheck);
        m_automatic->setChecked(settings->automatic);
    }
    if (isVisible()) {
        adjustSize();
        window()->adjustSize();
    }
}

void StudioSettingsView::refreshLoginItem()
{
    m_loginStatus =
        m_services.loginItem ? m_services.loginItem->status() : LoginItem::Status::NotRegistered;
    m_login->setChecked(m_loginStatus == LoginItem::Status::Enabled);
    m_login->setEnabled(m_services.loginItem
                        && m_loginStatus != LoginItem::Status::RequiresApproval);
}

void StudioSettingsView::setLaunchAtLogin(bool enabled)
{
    if (!m_services.loginItem) {
        return;
    }
    const bool changed =
        enabled ? m_services.loginItem->registerItem() : m_services.loginItem->unregisterItem();
    const bool needsApproval =
        m_services.loginItem->status() == LoginItem::Status::RequiresApproval;
    refreshLoginItem();
    if (changed || needsApproval || !m_services.shell) {
        return;
    }
    const QString cancel = looked(QT_TRANSLATE_NOOP("Kestio", "取消"));
    const int answer = m_services.shell->runAlert(
        {looked(QT_TRANSLATE_NOOP("Kestio", "无法更改登录项")),
         {},
         {looked(QT_TRANSLATE_NOOP("Kestio", "打开登录项设置…")), cancel}});
    if (answer == 0 && m_services.revealFile) {
        // Linux has no login-items page: the autostart folder is where they live.
        m_services.revealFile(m_services.loginItem->managementFolder());
    }
}

QWidget *
makeSettingsContent(StudioModel &model, const StudioViewServices &services, QWidget *parent)
{
    Q_UNUSED(model);
    return new StudioSettingsView(services, EditorShortcuts::shared(), parent);
}

} // namespace kestio
