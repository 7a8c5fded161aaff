#include "Setup/SetupParts.h"
#include "Setup/SetupText.h"

#include <KestioApplication/SharedTask.h>
#include <KestioPresentation/FailureText.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/RecordingSetupView.h>
#include <KestioViews/SetupPreview.h>
#include <KestioViews/SourceControls.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>
#include <KestioViews/StudioViewServices.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kestio {

namespace {

// A bar of the panel colour (the header and the action bar), 54 pixels high.
class PanelBar final : public QWidget
{
public:
    explicit PanelBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(54);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), StudioStyle::panel());
    }
};

// An 8 × 8 accent dot.
class AccentDot final : public QWidget
{
public:
    explicit AccentDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::accent());
        painter.drawEllipse(QRectF(rect()));
    }
};

// Everything the stage-dependent controls and the start button's readiness follow.
void onStageOrChoiceChange(StudioModel &model,
                           QObject *receiver,
                           const std::function<void()> &shown)
{
    for (auto changed : {&StudioModel::stageChanged,
                         &StudioModel::loadingChanged,
                         &StudioModel::startDateChanged,
                         &StudioModel::externalSessionChanged,
                         &StudioModel::catalogChanged,
                         &StudioModel::sourceModeChanged,
                         &StudioModel::displayIDChanged,
                         &StudioModel::windowIDChanged,
                         &StudioModel::applicationPIDChanged,
                         &StudioModel::targetPIDChanged}) {
        QObject::connect(&model, changed, receiver, shown);
    }
}

} // namespace

QString elapsedTimeText(std::chrono::seconds elapsed)
{
    const long long total = std::max<long long>(0, elapsed.count());
    const long long hours = total / 3600;
    const long long minutes = (total / 60) % 60;
    const long long seconds = total % 60;
    const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(ss);
}

// The timer.

RecordingTimer::RecordingTimer(QWidget *parent)
    : QWidget(parent)
    , m_tick(new QTimer(this))
{
    setFont(StudioStyle::font(StudioStyle::TextStyle::Body));
    connect(m_tick, &QTimer::timeout, this, [this] {
        // The first tick lands on a second boundary of the recording; then every second.
        if (m_tick->interval() != 1000) {
            m_tick->setInterval(1000);
        }
        updateGeometry();
        update();
    });
}

void RecordingTimer::setStart(std::optional<std::chrono::system_clock::time_point> start)
{
    if (start == m_start) {
        return;
    }
    m_start = start;
    if (m_start) {
        // Ticks on the second boundaries of the recording, not of this call.
        const auto since = std::chrono::system_clock::now() - *m_start;
        const auto intoSecond =
            std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
        m_tick->start(static_cast<int>(1000 - std::max<long long>(0, intoSecond)));
    } else {
        m_tick->stop();
    }
    updateGeometry();
    update();
}

QString RecordingTimer::text() const
{
    if (!m_start) {
        return {};
    }
    return elapsedTimeText(std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now() - *m_start));
}

QSize RecordingTimer::sizeHint() const
{
    const QFontMetrics metrics(font());
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    }
    const QString shown = text();
    int width = 0;
    for (const QChar c : shown) {
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    }
    return {std::max(width, 4 * digit), metrics.height()};
}

void RecordingTimer::paintEvent(QPaintEvent *)
{
    // Tabular digits: each digit in a cell as wide as the widest one.
    QPainter painter(this);
    painter.setPen(StudioStyle::primaryLabel());
    const QFontMetrics metrics(font());
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    }
    int x = 0;
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    for (const QChar c : text()) {
        const int cell = c.isDigit() ? digit : metrics.horizontalAdvance(c);
        painter.drawText(x + (cell - metrics.horizontalAdvance(c)) / 2, baseline, QString(c));
        x += cell;
    }
}

// The well's content.

SetupWellContent::SetupWellContent(QWidget *parent)
    : QWidget(parent)
    , m_icon(new SetupSymbol(QStringLiteral("macwindow.on.rectangle"), 32, {}, this))
    , m_text(new SecondaryLabel(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void SetupWellContent::showPlaceholder(const QString &symbol, const char *textKey, bool accent)
{
    m_image = QImage();
    m_symbol = symbol;
    m_key = textKey;
    m_accent = accent;
    m_icon->setSymbol(symbol, accent ? &StudioStyle::accent : &StudioStyle::secondaryLabel);
    m_text->setText(setup::text(textKey));
    m_icon->show();
    m_text->show();
    update();
}

void SetupWellContent::showImage(const QImage &image)
{
    m_image = image;
    m_key = nullptr;
    m_icon->hide();
    m_text->hide();
    update();
}

void SetupWellContent::paintEvent(QPaintEvent *)
{
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect room = rect().adjusted(1, 1, -1, -1);
    QSize fitted = m_image.size();
    fitted.scale(room.size(), Qt::KeepAspectRatio);
    const QRect target(room.left() + (room.width() - fitted.width()) / 2,
                       room.top() + (room.height() - fitted.height()) / 2,
                       fitted.width(),
                       fitted.height());
    painter.drawImage(target, m_image);
}

void SetupWellContent::changeEvent(QEvent *event)
{
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        && m_key != nullptr) {
        showPlaceholder(m_symbol, m_key, m_accent);
    }
    QWidget::changeEvent(event);
}

// The screen.

RecordingSetupView::RecordingSetupView(StudioModel &model,
                                       const StudioViewServices &services,
                                       SetupPreview &preview,
                                       std::function<void()> showMusicLibrary,
                                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_preview(preview)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new PanelBar(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(10);
    m_back = new QPushButton(header);
    m_back->setObjectName(QStringLiteral("studio.backToLibrary"));
    m_back->setIcon(StudioIcon::named(QStringLiteral("chevron.backward")));
    connect(m_back, &QPushButton::clicked, this, [this] { m_model.showLibrary(); });
    headerRow->addWidget(m_back);
    headerRow->addWidget(
        new StudioWorkspaceTitle(QT_TRANSLATE_NOOP("Kestio", "录制工作台"), std::nullopt, header));
    headerRow->addStretch(1);
    m_music = new QPushButton(header);
    m_music->setObjectName(QStringLiteral("studio.musicLibrary"));
    connect(m_music, &QPushButton::clicked, this, [showMusicLibrary = std::move(showMusicLibrary)] {
        if (showMusicLibrary) {
            showMusicLibrary();
        }
    });
    headerRow->addWidget(m_music);
    m_dot = new AccentDot(header);
    headerRow->addWidget(m_dot);
    m_timer = new RecordingTimer(header);
    m_timer->setObjectName(QStringLiteral("studio.recordingTimer"));
    headerRow->addWidget(m_timer);
    layout->addWidget(header);
    layout->addWidget(new SetupDivider(Qt::Horizontal, this));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *previewColumn = new QWidget(this);
    auto *column = new QVBoxLayout(previewColumn);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    m_sectionTitle = new QLabel(previewColumn);
    m_sectionTitle->setFont(StudioStyle::sectionTitle());
    titleRow->addWidget(m_sectionTitle);
    titleRow->addStretch(1);
    m_previewButton = new QPushButton(previewColumn);
    m_previewButton->setObjectName(QStringLiteral("setup.preview"));
    m_previewButton->setIcon(StudioIcon::named(QStringLiteral("eye")));
    connect(m_previewButton, &QPushButton::clicked, this, &RecordingSetupView::requestPreview);
    titleRow->addWidget(m_previewButton);
    column->addLayout(titleRow);
    m_well = new SetupWellContent;
    m_wellFrame = studioPreviewWell(m_well, previewColumn);
    column->addWidget(m_wellFrame, 1);
    body->addWidget(previewColumn, 1);
    body->addWidget(new SetupDivider(Qt::Vertical, this));
    m_controls = new SourceControls(&model, services.applicationIcon, this);
    m_controls->setFixedWidth(250);
    body->addWidget(m_controls);
    layout->addLayout(body, 1);

    const auto shown = [this] {
        showState();
    };
    onStageOrChoiceChange(m_model, this, shown);
    connect(&m_preview, &SetupPreview::changed, this, shown);
    retranslate();
}

void RecordingSetupView::showState()
{
    using Stage = StudioModel::Stage;
    const Stage stage = m_model.stage();
    m_back->setVisible(stage == Stage::Setup);
    const bool recording = m_model.startDate().has_value();
    m_dot->setVisible(recording);
    m_timer->setVisible(recording);
    m_timer->setStart(m_model.startDate());
    m_previewButton->setVisible(stage == Stage::Setup && m_model.ready());

    if (stage == Stage::Recording) {
        m_well->showPlaceholder(
            QStringLiteral("record.circle"),
            QT_TRANSLATE_NOOP("Kestio", "演示完成后，从菜单栏的 Kestio 结束录制"),
            true);
    } else if (stage == Stage::Starting) {
        m_well->showPlaceholder(QStringLiteral("record.circle"),
                                QT_TRANSLATE_NOOP("Kestio", "正在开始录制"),
                                false);
    } else if (stage == Stage::Stopping) {
        m_well->showPlaceholder(QStringLiteral("record.circle"),
                                QT_TRANSLATE_NOOP("Kestio", "正在整理素材"),
                                false);
    } else if (const std::optional<QImage> &still = m_preview.thumbnail()) {
        m_well->showImage(*still);
    } else {
        m_well->showPlaceholder(QStringLiteral("macwindow.on.rectangle"),
                                QT_TRANSLATE_NOOP("Kestio", "选择来源即可预览录制范围"),
                                false);
    }
}

void RecordingSetupView::requestPreview()
{
    if (!m_model.ready()) {
        return;
    }
    // A new request identity makes every earlier one stale; the still shown stays until a
    // newer one arrives.
    const std::optional<QImage> shown = m_preview.thumbnail();
    m_preview.renew();
    const QUuid token = m_preview.previewToken();
    if (shown) {
        m_preview.setThumbnail(token, *shown);
    }
    spawnTask([model = QPointer<StudioModel>(&m_model),
               preview = QPointer<SetupPreview>(&m_preview),
               token]() -> QCoro::Task<void> {
        if (!model) {
            co_return;
        }
        std::optional<QImage> still;
        std::exception_ptr failure;
        try {
            still.emplace(co_await model->previewScope());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!model || !preview || preview->previewToken() != token) {
            co_return;
        }
        if (still) {
            preview->setThumbnail(token, std::move(*still));
        } else {
            model->setNotice(failureText(failure));
        }
    });
}

void RecordingSetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showState();
    if (event->spontaneous()) {
        return;
    }
    // Each time the screen appears: re-read the permissions and, only when the screen can
    // be captured without asking, load the sources.
    std::function<bool()> canCapture = m_services.canCaptureScreen;
    spawnTask([model = QPointer<StudioModel>(&m_model),
               canCapture = std::move(canCapture)]() -> QCoro::Task<void> {
        if (!model || model->stage() != StudioModel::Stage::Setup) {
            co_return;
        }
        model->recheckPermissions();
        if (canCapture && canCapture()) {
            co_await model->refreshSources();
        }
    });
}

void RecordingSetupView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_controls->setFixedWidth(width() < 940 ? 250 : 280);
}

void RecordingSetupView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void RecordingSetupView::retranslate()
{
    const QString back = setup::text(QT_TRANSLATE_NOOP("Kestio", "返回资料库"));
    m_back->setToolTip(back);
    m_back->setAccessibleName(back);
    m_music->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "背景音乐库")));
    m_sectionTitle->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "录制画面")));
    m_previewButton->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "预览范围")));
    showState();
}

// The action bar.

RecordingActionBar::RecordingActionBar(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_name(new SecondaryLabel)
    , m_action(new QPushButton)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SetupDivider(Qt::Horizontal, this));
    auto *bar = new PanelBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    auto *nameIcon = new QLabel(bar);
    nameIcon->setPixmap(StudioIcon::named(QStringLiteral("rectangle.dashed"), [] {
                            return StudioStyle::secondaryLabel();
                        }).pixmap(QSize(16, 16)));
    row->addWidget(nameIcon);
    m_name->setParent(bar);
    m_name->setObjectName(QStringLiteral("studio.sourceName"));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);
    m_action->setParent(bar);
    m_action->setObjectName(QStringLiteral("studio.recordAction"));
    studioPrimaryAction(m_action);
    row->addWidget(m_action);
    layout->addWidget(bar);

    connect(m_action, &QPushButton::clicked, this, [this] {
        const bool recording = m_model.stage() == StudioModel::Stage::Recording;
        spawnTask([model = QPointer<StudioModel>(&m_model), recording]() -> QCoro::Task<void> {
            if (!model) {
                co_return;
            }
            if (recording) {
                co_await model->stop();
            } else {
                co_await model->start();
            }
        });
    });
    onStageOrChoiceChange(m_model, this, [this] { showState(); });
    showState();
}

void RecordingActionBar::showState()
{
    StudioText::setPlainText(m_name, m_model.sourceName());
    m_name->setToolTip(StudioText::plainToolTip(m_model.sourceName()));
    if (m_model.stage() == StudioModel::Stage::Recording) {
        m_action->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "结束并预览")));
        m_action->setIcon(StudioIcon::named(QStringLiteral("stop.fill"), QColor(Qt::white)));
        m_action->setEnabled(true);
    } else {
        m_action->setText(setup::text(QT_TRANSLATE_NOOP("Kestio", "开始录制")));
        m_action->setIcon(StudioIcon::named(QStringLiteral("record.circle"), QColor(Qt::white)));
        m_action->setEnabled(m_model.ready() && !m_model.waitingForStop() && !m_model.loading());
    }
}

void RecordingActionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::panel());
}

void RecordingActionBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        showState();
    }
    QWidget::changeEvent(event);
}

} // namespace kestio
