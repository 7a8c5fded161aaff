#include <KestioApplication/SharedTask.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/LibraryBusyIndicator.h>
#include <KestioViews/RecordingGrid.h>
#include <KestioViews/RecordingLibraryView.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr int kHeaderInset = 16;
constexpr int kHeaderSpacing = 10;
constexpr int kIconSize = 34;

// The section heading: a label that accessibility reads as a heading (Qt 6.4 gives no
// level).
class LibraryHeading final : public QLabel
{
public:
    using QLabel::QLabel;
};

class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<QLabel *>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *headingFactory(const QString &, QObject *object)
{
    if (auto *heading = dynamic_cast<LibraryHeading *>(object)) {
        return new HeadingAccessible(heading);
    }
    return nullptr;
}

QPushButton *headerButton(const char *identifier, const char *symbol, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(identifier));
    button->setIcon(StudioIcon::named(QString::fromUtf8(symbol)));
    return button;
}

} // namespace

RecordingLibraryView::RecordingLibraryView(StudioModel &model,
                                           std::function<void()> showMusicLibrary,
                                           std::function<void()> openSettings,
                                           QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_showMusicLibrary(std::move(showMusicLibrary))
    , m_openSettings(std::move(openSettings))
{
    static const bool headingsReadable = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(headingsReadable);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(m_header);
    // The divider is painted under the header.
    layout->addSpacing(1);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(16, 22, 16, 22);
    content->setSpacing(14);
    m_heading = new LibraryHeading(this);
    m_heading->setObjectName(QStringLiteral("library.history"));
    m_heading->setContentsMargins(4, 0, 0, 0);
    content->addWidget(m_heading);

    QPointer<StudioModel> controller(&m_model);
    RecordingGrid::Actions actions;
    actions.newRecording = [controller] {
        if (controller) {
            controller->newRecording();
        }
    };
    actions.open = [controller](const RecordingSummary &summary) {
        spawnTask([controller, summary]() -> QCoro::Task<void> {
            if (controller) {
                co_await controller->open(summary);
            }
        });
    };
    actions.rename = [this](const RecordingSummary &summary) {
        beginRename(summary);
    };
    actions.remove = [this](const RecordingSummary &summary) {
        beginDelete(summary);
    };
    actions.retry = [controller] {
        spawnTask([controller]() -> QCoro::Task<void> {
            if (controller) {
                co_await controller->refreshRecordings();
            }
        });
    };
    std::shared_ptr<RecordingLibrary> library = m_model.library();
    auto loader = [library](RecordingSummary summary, std::stop_token stop) {
        return library->thumbnail(std::move(summary), std::move(stop));
    };
    m_scroll = new StudioScrollView(Qt::Vertical, this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from the header straight to the tile; the keys still scroll from a card.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_grid = new RecordingGrid(m_model, loader, std::move(actions));
    m_scroll->setWidget(m_grid);
    m_grid->setScrollArea(m_scroll);
    content->addWidget(m_scroll, 1);
    layout->addLayout(content, 1);

    connect(&m_model, &StudioModel::recordingsChanged, m_grid, &RecordingGrid::refreshList);
    connect(&m_model, &StudioModel::openingRecordingChanged, this, [this] {
        m_grid->refreshOpening();
        refreshHeader();
    });
    connect(&m_model,
            &StudioModel::importingRecordingChanged,
            this,
            &RecordingLibraryView::refreshHeader);

    retranslate();
    restyle();
    refreshHeader();
}

RecordingLibraryView::~RecordingLibraryView() = default;

void RecordingLibraryView::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(kHeaderInset, 0, kHeaderInset, 0);
    row->setSpacing(kHeaderSpacing);

    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setAccessibleName(QString());
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title =
        new StudioWorkspaceTitle(QT_TRANSLATE_NOOP("Kestio", "项目墙"), std::nullopt, m_header);
    m_importing = new LibraryBusyIndicator(LibraryBusyIndicator::Size::Small, m_header);
    m_importing->setObjectName(QStringLiteral("library.importing"));
    m_settings = headerButton("library.settings", "gearshape", m_header);
    m_import = headerButton("library.import", "square.and.arrow.down", m_header);
    m_music = headerButton("library.music", "music.note.list", m_header);

    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_importing);
    row->addWidget(m_settings);
    row->addWidget(m_import);
    row->addWidget(m_music);

    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_openSettings) {
            m_openSettings();
        }
    });
    connect(m_import, &QPushButton::clicked, this, [this] { m_model.chooseRecordingImport(); });
    connect(m_music, &QPushButton::clicked, this, [this] {
        if (m_showMusicLibrary) {
            m_showMusicLibrary();
        }
    });
    // Without a settings window there is nothing for the button to open.
    m_settings->setVisible(static_cast<bool>(m_openSettings));
}

void RecordingLibraryView::refreshHeader()
{
    const bool importing = m_model.importingRecording();
    const bool opening = m_model.openingRecording().has_value();
    m_importing->setVisible(importing);
    m_import->setEnabled(!importing && !opening);
    m_music->setEnabled(!opening);
}

void RecordingLibraryView::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    const QString settings = language.text(QT_TRANSLATE_NOOP("Kestio", "设置"));
    m_settings->setAccessibleName(settings);
    m_settings->setToolTip(settings);
    const QString import = language.text(QT_TRANSLATE_NOOP("Kestio", "导入视频"));
    m_import->setText(import);
    m_import->setToolTip(import);
    m_music->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "背景音乐库")));
    m_heading->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "我的录屏")));
    if (m_renameDialog) {
        const QString rename = language.text(QT_TRANSLATE_NOOP("Kestio", "重命名"));
        m_renameDialog->setWindowTitle(rename);
        m_renameDialog->findChild<QLabel *>()->setText(rename);
        m_nameField->setPlaceholderText(language.text(QT_TRANSLATE_NOOP("Kestio", "名称")));
        m_saveButton->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "保存")));
        m_cancelRename->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "取消")));
    }
    if (m_deleteDialog) {
        const QString title = language.text(QT_TRANSLATE_NOOP("Kestio", "删除这条录制？"));
        m_deleteDialog->setWindowTitle(title);
        m_deleteDialog->setText(title);
        m_deleteDialog->setInformativeText(
            language.text(QT_TRANSLATE_NOOP("Kestio", "录制会移到废纸篓，仍可找回。")));
        m_confirmDelete->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "删除")));
        m_cancelDelete->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "取消")));
    }
}

void RecordingLibraryView::restyle()
{
    const qreal ratio = devicePixelRatioF();
    m_icon->setPixmap(StudioIcon::applicationIcon().pixmap(QSize(kIconSize, kIconSize), ratio));
    m_heading->setFont(StudioStyle::font(StudioStyle::TextStyle::Title, QFont::DemiBold));
    update();
}

void RecordingLibraryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect header(0, 0, width(), kHeaderHeight);
    painter.fillRect(header, StudioStyle::panel());
    painter.fillRect(QRect(0, kHeaderHeight, width(), 1), StudioStyle::hairline());
}

void RecordingLibraryView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        restyle();
        break;
    default:
        break;
    }
}

void RecordingLibraryView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    closeDialogs();
}

void RecordingLibraryView::beginRename(const RecordingSummary &summary)
{
    makeRenameDialog();
    m_nameField->setText(summary.name ? QString::fromStdString(*summary.name) : QString());
    m_renaming = summary;
    m_nameField->setFocus();
    m_renameDialog->open();
}

void RecordingLibraryView::beginDelete(const RecordingSummary &summary)
{
    makeDeleteDialog();
    m_deleteCandidate = summary;
    m_deleteDialog->open();
}

void RecordingLibraryView::saveRename()
{
    if (m_renaming) {
        const QString text = m_nameField->text();
        std::optional<std::string> name;
        if (!text.isEmpty()) {
            name = text.toStdString();
        }
        QPointer<StudioModel> controller(&m_model);
        spawnTask([controller, summary = *m_renaming, name]() -> QCoro::Task<void> {
            if (controller) {
                co_await controller->rename(summary, name);
            }
        });
    }
    // The dialog closes at once; the rename goes on without it.
    m_renaming.reset();
    m_renameDialog->accept();
}

void RecordingLibraryView::confirmDelete()
{
    if (m_deleteCandidate) {
        QPointer<StudioModel> controller(&m_model);
        spawnTask([controller, summary = *m_deleteCandidate]() -> QCoro::Task<void> {
            if (controller) {
                co_await controller->deleteRecording(summary);
            }
        });
    }
    m_deleteCandidate.reset();
}

void RecordingLibraryView::closeDialogs()
{
    m_renaming.reset();
    m_deleteCandidate.reset();
    if (m_renameDialog && m_renameDialog->isVisible()) {
        m_renameDialog->reject();
    }
    if (m_deleteDialog && m_deleteDialog->isVisible()) {
        m_deleteDialog->done(QMessageBox::Cancel);
    }
}

void RecordingLibraryView::makeRenameDialog()
{
    if (m_renameDialog) {
        return;
    }
    m_renameDialog = new QDialog(this);
    m_renameDialog->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(m_renameDialog);
    auto *title = new QLabel(m_renameDialog);
    title->setFont(StudioStyle::font(StudioStyle::TextStyle::Headline));
    layout->addWidget(title);
    m_nameField = new QLineEdit(m_renameDialog);
    layout->addWidget(m_nameField);
    auto *buttons = new QDialogButtonBox(m_renameDialog);
    m_saveButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_cancelRename = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_saveButton->setDefault(true);
    layout->addWidget(buttons);
    connect(m_saveButton, &QPushButton::clicked, this, &RecordingLibraryView::saveRename);
    connect(m_cancelRename, &QPushButton::clicked, m_renameDialog, &QDialog::reject);
    // Escape, the cancel button and the window's close all end here; nothing is called.
    connect(m_renameDialog, &QDialog::rejected, this, [this] { m_renaming.reset(); });
    retranslate();
}

void RecordingLibraryView::makeDeleteDialog()
{
    if (m_deleteDialog) {
        return;
    }
    m_deleteDialog = new QMessageBox(this);
    m_deleteDialog->setWindowModality(Qt::WindowModal);
    m_deleteDialog->setIcon(QMessageBox::NoIcon);
    m_confirmDelete = m_deleteDialog->addButton(QString(), QMessageBox::DestructiveRole);
    m_cancelDelete = m_deleteDialog->addButton(QString(), QMessageBox::RejectRole);
    // Return must not move anything to the Trash.
    m_deleteDialog->setDefaultButton(m_cancelDelete);
    m_deleteDialog->setEscapeButton(m_cancelDelete);
    // However the box ends (a button, Escape, closing), only 删除 trashes anything.
    connect(m_deleteDialog, &QMessageBox::finished, this, [this] {
        if (m_deleteDialog->clickedButton() == m_confirmDelete) {
            confirmDelete();
        }
        m_deleteCandidate.reset();
    });
    retranslate();
}

} // namespace kestio
