#include "Setup/SetupParts.h"
#include "Setup/SetupText.h"

#include <KestioApplication/SharedTask.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/SourceControls.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestio {

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A wrapping text in the callout font and the secondary colour.
QLabel *note(QWidget *parent)
{
    auto *label = new SecondaryLabel(parent);
    label->setWordWrap(true);
    label->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    return label;
}

} // namespace

// The disclosure group.

DisclosureGroup::DisclosureGroup(const char *titleKey, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_titleKey(titleKey)
    , m_header(new QToolButton(this))
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setAutoRaise(true);
    m_header->setArrowType(Qt::RightArrow);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_header);
    m_content->setParent(this);
    layout->addWidget(m_content);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    setExpanded(false);
    retranslate();
}

bool DisclosureGroup::isExpanded() const
{
    return m_expanded;
}

void DisclosureGroup::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}

void DisclosureGroup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void DisclosureGroup::retranslate()
{
    m_header->setText(setup::text(m_titleKey));
}

// The panel.

std::vector<SourceOption> SourceControls::windowOptions(const std::vector<CaptureWindow> &windows)
{
    std::vector<SourceOption> options;
    options.reserve(windows.size());
    for (const CaptureWindow &window : windows) {
        const QString title =
            window.title == window.applicationName
                ? fromUtf8(window.title)
                : fromUtf8(window.applicationName) + QStringLiteral(" · ") + fromUtf8(window.title);
        options.push_back(SourceOption{window.windowID, title, window.ownerPID});
    }
    return options;
}

std::vector<SourceOption>
SourceControls::applicationOptions(const std::vector<CaptureApplication> &applications)
{
    std::vector<SourceOption> options;
    options.reserve(applications.size());
    for (const CaptureApplication &application : applications) {
        options.push_back(SourceOption{application.processID,
                                       fromUtf8(application.applicationName),
                                       application.processID});
    }
    return options;
}

SourceControls::SourceControls(StudioModel *model, ApplicationIconProvider icons, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *headingBlock = new QWidget(this);
    auto *headingLayout = new QVBoxLayout(headingBlock);
    headingLayout->setContentsMargins(16, 16, 16, 16);
    headingLayout->setSpacing(10);
    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    headingRow->addWidget(
        new SetupSymbol(QStringLiteral("macwindow.on.rectangle"), 18, {}, headingBlock));
    m_heading = new QLabel(headingBlock);
    m_heading->setFont(StudioStyle::sectionTitle());
    headingRow->addWidget(m_heading, 1);
    headingLayout->addLayout(headingRow);
    auto *modeRow = new QHBoxLayout;
    m_modeLabel = new QLabel(headingBlock);
    m_mode = new QComboBox(headingBlock);
    m_mode->setObjectName(QStringLiteral("recordingScope"));
    for (StudioSourceMode mode : kAllStudioSourceModes) {
        m_mode->addItem(QString(), static_cast<int>(mode));
    }
    m_modeLabel->setBuddy(m_mode);
    modeRow->addWidget(m_modeLabel);
    modeRow->addWidget(m_mode, 1);
    headingLayout->addLayout(modeRow);
    layout->addWidget(headingBlock);
    layout->addWidget(new SetupDivider(Qt::Horizontal, this));

    m_scroll = new StudioScrollView(Qt::Vertical, this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The panel paints its colour behind the scrolled content.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    m_sources = new QWidget(content);
    auto *sources = new QVBoxLayout(m_sources);
    sources->setContentsMargins(0, 0, 0, 0);
    sources->setSpacing(14);
    auto *displayRow = new QHBoxLayout;
    m_displayLabel = new QLabel(m_sources);
    m_display = new QComboBox(m_sources);
    m_display->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_display->setMinimumContentsLength(8);
    m_displayLabel->setBuddy(m_display);
    displayRow->addWidget(m_displayLabel);
    displayRow->addWidget(m_display, 1);
    sources->addLayout(displayRow);
    m_displayText = note(m_sources);
    sources->addWidget(m_displayText);
    m_window = new SearchableSourcePicker({QT_TRANSLATE_NOOP("Kestio", "窗口"),
                                           QT_TRANSLATE_NOOP("Kestio", "选择窗口"),
                                           QT_TRANSLATE_NOOP("Kestio", "搜索窗口或应用")},
                                          QStringLiteral("source.window"),
                                          icons,
                                          m_sources);
    sources->addWidget(m_window);
    m_application = new SearchableSourcePicker({QT_TRANSLATE_NOOP("Kestio", "录制应用"),
                                                QT_TRANSLATE_NOOP("Kestio", "选择应用"),
                                                QT_TRANSLATE_NOOP("Kestio", "搜索应用")},
                                               QStringLiteral("source.application"),
                                               icons,
                                               m_sources);
    sources->addWidget(m_application);
    m_target = new SearchableSourcePicker({QT_TRANSLATE_NOOP("Kestio", "附加应用"),
                                           QT_TRANSLATE_NOOP("Kestio", "无"),
                                           QT_TRANSLATE_NOOP("Kestio", "搜索应用")},
                                          QStringLiteral("source.target"),
                                          icons,
                                          m_sources);
    sources->addWidget(m_target);
    column->addWidget(m_sources);

    m_refresh = new QPushButton(content);
    m_refresh->setIcon(StudioIcon::named(QStringLiteral("arrow.clockwise")));
    m_refresh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    column->addWidget(new SetupDivider(Qt::Horizontal, content));
    m_tipsTitle = new QLabel(content);
    m_tipsTitle->setFont(StudioStyle::groupTitle());
    column->addWidget(m_tipsTitle);
    m_showKeys = new QCheckBox(content);
    column->addWidget(m_showKeys);
    m_showKeysText = note(content);
    column->addWidget(m_showKeysText);

    auto *grants = new QWidget;
    auto *grantColumn = new QVBoxLayout(grants);
    grantColumn->setContentsMargins(0, 5, 0, 0);
    grantColumn->setSpacing(9);
    const auto grantRow = [grants, grantColumn](QLabel *&text, QPushButton *&button) {
        auto *row = new QWidget(grants);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(9);
        text = new QLabel(row);
        text->setWordWrap(true);
        text->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
        rowLayout->addWidget(text);
        button = new QPushButton(row);
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        rowLayout->addWidget(button, 0, Qt::AlignLeft);
        grantColumn->addWidget(row);
        return row;
    };
    m_inputRow = grantRow(m_inputText, m_grantInput);
    m_accessibilityRow = grantRow(m_accessibilityText, m_grantAccessibility);
    m_permissions =
        new DisclosureGroup(QT_TRANSLATE_NOOP("Kestio", "操作聚焦权限"), grants, content);
    column->addWidget(m_permissions);
    m_hint = note(content);
    column->addWidget(m_hint);
    column->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    // The user's changes go to the controller; its signals bring them back.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (m_model) {
            m_model->setSourceMode(static_cast<StudioSourceMode>(m_mode->itemData(index).toInt()));
        }
    });
    connect(m_display, &QComboBox::activated, this, [this](int index) {
        if (m_model) {
            m_model->setDisplayID(m_display->itemData(index).toUInt());
        }
    });
    connect(m_window, &SearchableSourcePicker::selectionChosen, this, [this](auto id) {
        if (m_model) {
            m_model->setWindowID(id ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*id))
                                    : std::nullopt);
        }
    });
    connect(m_application, &SearchableSourcePicker::selectionChosen, this, [this](auto id) {
        if (m_model) {
            m_model->setApplicationPID(
                id ? std::optional<std::int32_t>(static_cast<std::int32_t>(*id)) : std::nullopt);
        }
    });
    connect(m_target, &SearchableSourcePicker::selectionChosen, this, [this](auto id) {
        if (m_model) {
            m_model->setTargetPID(id ? std::optional<std::int32_t>(static_cast<std::int32_t>(*id))
                                     : std::nullopt);
        }
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        spawnTask([model = m_model]() -> QCoro::Task<void> {
            if (model) {
                co_await model->refreshSources();
            }
        });
    });
    connect(m_showKeys, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model && m_model->showKeys() != on) {
            m_model->setShowKeys(on);
        }
    });
    connect(m_grantInput, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->inputAccess()) {
            m_model->setCanObserveInput(m_model->inputAccess()(true));
        }
    });
    connect(m_grantAccessibility, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->accessibilityAccess()) {
            m_model->setCanReadControls(m_model->accessibilityAccess()(true));
        }
    });

    const auto shown = [this] {
        showState();
    };
    connect(model, &StudioModel::stageChanged, this, shown);
    connect(model, &StudioModel::loadingChanged, this, shown);
    connect(model, &StudioModel::showKeysChanged, this, shown);
    connect(model, &StudioModel::canObserveInputChanged, this, shown);
    connect(model, &StudioModel::canReadControlsChanged, this, shown);
    connect(model, &StudioModel::targetPIDChanged, this, shown);
    connect(model, &StudioModel::catalogChanged, this, [this] {
        targetsMayHaveChanged();
        showState();
    });
    connect(model, &StudioModel::sourceModeChanged, this, [this] {
        modeMayHaveChanged();
        targetsMayHaveChanged();
        showState();
    });
    connect(model, &StudioModel::displayIDChanged, this, [this] {
        displayMayHaveChanged();
        targetsMayHaveChanged();
        showState();
    });
    connect(model, &StudioModel::windowIDChanged, this, [this] {
        targetsMayHaveChanged();
        showState();
    });
    connect(model, &StudioModel::applicationPIDChanged, this, [this] {
        targetsMayHaveChanged();
        showState();
    });

    rememberWatched();
    retranslate();
}

void SourceControls::rememberWatched()
{
    if (!m_model) {
        return;
    }
    m_lastMode = m_model->sourceMode();
    m_lastDisplay = m_model->displayID();
    m_lastTargets = m_model->targets();
}

void SourceControls::modeMayHaveChanged()
{
    const StudioSourceMode mode = m_model->sourceMode();
    if (mode == m_lastMode) {
        return;
    }
    m_lastMode = mode;
    if (isVisible() && m_model->targetPID()) {
        m_model->setTargetPID(std::nullopt);
    }
}

void SourceControls::displayMayHaveChanged()
{
    const std::optional<std::uint32_t> display = m_model->displayID();
    if (display == m_lastDisplay) {
        return;
    }
    m_lastDisplay = display;
    const std::optional<std::uint32_t> window = m_model->windowID();
    if (!isVisible() || !window) {
        return;
    }
    const std::vector<CaptureWindow> shown = m_model->windows();
    if (std::none_of(shown.begin(), shown.end(), [window](const CaptureWindow &w) {
            return w.windowID == *window;
        })) {
        m_model->setWindowID(std::nullopt);
    }
}

void SourceControls::targetsMayHaveChanged()
{
    std::vector<CaptureApplication> targets = m_model->targets();
    if (targets == m_lastTargets) {
        return;
    }
    m_lastTargets = std::move(targets);
    const std::optional<std::int32_t> target = m_model->targetPID();
    if (!isVisible() || !target) {
        return;
    }
    if (std::none_of(m_lastTargets.begin(),
                     m_lastTargets.end(),
                     [target](const CaptureApplication &a) { return a.processID == *target; })) {
        m_model->setTargetPID(std::nullopt);
    }
}

void SourceControls::showState()
{
    if (!m_model) {
        return;
    }
    const StudioModel &model = *m_model;
    setEnabled(model.stage() == StudioModel::Stage::Setup && !model.loading());

    const StudioSourceMode mode = model.sourceMode();
    m_mode->setCurrentIndex(m_mode->findData(static_cast<int>(mode)));

    const std::optional<RecordingCatalog> &catalog = model.catalog();
    m_sources->setVisible(catalog.has_value());
    if (catalog) {
        {
            const QSignalBlocker quiet(m_display);
            m_display->clear();
            for (const CaptureDisplay &display : catalog->displays) {
                m_display->addItem(displayTitle(display), display.displayID);
            }
            m_display->setCurrentIndex(model.displayID() ? m_display->findData(*model.displayID())
                                                         : -1);
        }
        m_displayText->setVisible(mode == StudioSourceMode::Display);
        m_window->setVisible(mode == StudioSourceMode::Window);
        m_application->setVisible(mode == StudioSourceMode::Application);
        m_target->setVisible(mode != StudioSourceMode::Display);
        m_window->setOptions(windowOptions(model.windows()));
        m_window->setSelection(model.windowID());
        m_application->setOptions(applicationOptions(catalog->applications));
        m_application->setSelection(model.applicationPID());
        m_target->setOptions(applicationOptions(model.targets()));
        m_target->setSelection(model.targetPID());
    }
    m_refresh->setText(catalog ? setup::text(QT_TRANSLATE_NOOP("Kestio", "刷新录制来源"))
                               : setup::text(QT_TRANSLATE_NOOP("Kestio", "读取录制来源")));

    {
        const QSignalBlocker quiet(m_showKeys);
        m_showKeys->setChecked(model.showKeys());
    }
    const bool missing = !(model.canObserveInput() && model.canReadControls());
    m_permissions->setVisible(missing);
    m_inputRow->setVisible(!model.canObserveInput());
    m_accessibilityRow->setVisible(!model.canReadControls());
    m_hint->setVisible(missing && model.showKeys());
}

void SourceControls::showEvent(QShowEvent *event)
{
    rememberWatched();
    showState();
    QWidget::showEvent(event);
}

void SourceControls::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::panel());
}

void SourceControls::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void SourceControls::retranslate()
{
    m_heading->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "录制来源")));
    m_modeLabel->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "录制范围")));
    for (int i = 0; i < m_mode->count(); ++i) {
        m_mode->setItemText(
            i,
            setup::text(rawValue(static_cast<StudioSourceMode>(m_mode->itemData(i).toInt()))));
    }
    m_displayLabel->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "显示器")));
    m_displayText->setText(
        setup::text(QT_TRANSLATE_NOOP("Kestio", "所选显示器上的桌面和应用都会入镜。")));
    m_tipsTitle->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "操作提示")));
    m_showKeys->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "记录按键提示")));
    m_showKeysText->setText(setup::text(
        QT_TRANSLATE_NOOP("Kestio", "开启后，可在成片中显示录制范围内的字母、数字和快捷键。")));
    m_inputText->setText(
        setup::text(QT_TRANSLATE_NOOP("Kestio", "输入监控可识别连续打字，按键提示可单独关闭。")));
    m_grantInput->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "授权输入监控")));
    m_accessibilityText->setText(setup::text(
        QT_TRANSLATE_NOOP("Kestio",
                          "辅助功能可识别按键焦点和选区，也可在剪辑时隐藏浏览器地址栏和标签栏。")));
    m_grantAccessibility->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "授权辅助功能")));
    m_hint->setText(setup::text(
        QT_TRANSLATE_NOOP("Kestio",
                          "显示按键需要系统允许观察输入和确认焦点。可在上方展开权限设置。")));
    // The display titles of unnamed displays are texts too.
    showState();
}

} // namespace kestio
