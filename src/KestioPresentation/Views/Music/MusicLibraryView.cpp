#include "MusicTrackList.h"

#include <KestioApplication/MusicLibrary.h>
#include <KestioApplication/SharedTask.h>
#include <KestioDomain/Failure.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/SearchFolding.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/StudioShell.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioListEmptyState.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>
#include <KestioViews/TrackPreview.h>

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr const char *kUnplayable = QT_TRANSLATE_NOOP("Kestio", "这段音频无法播放或没有声音。");

// Failure texts are keys too: an entry of the interface table replaces them, anything
// else (a composed import line, a file system's text) shows as it is.
QString lookedUp(const QString &failure)
{
    const QByteArray key = failure.toUtf8();
    return AppLanguage::current().text(key.constData());
}

QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return QString::fromUtf8(failure.description());
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
    }
    return QStringLiteral("The operation could not be completed.");
}

// A one-pixel rule in the hairline colour, read at paint time.
class Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), StudioStyle::hairline());
    }
};

// The search row's rounded well.
class WellBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::well());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// A symbol of the icon set drawn at paint time in a colour read then, so a theme change
// reaches it; decoration only, no element for a screen reader.
class Symbol final : public QWidget
{
public:
    Symbol(QString name, StudioIcon::Tint tint, QWidget *parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_tint(std::move(tint))
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        StudioIcon::named(m_name, m_tint).paint(&painter, rect());
    }

private:
    QString m_name;
    StudioIcon::Tint m_tint;
};

QProgressBar *busyIndicator(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 6);
    return bar;
}

} // namespace

MusicLibraryView::MusicLibraryView(StudioModel &model,
                                   MusicLibraryMode mode,
                                   StudioViewServices services,
                                   QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_mode(mode)
    , m_services(std::move(services))
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(460, 420);
    if (m_mode == MusicLibraryMode::ApplyToRecording && m_model.take()) {
        m_openedFor = m_model.take()->url;
    }
    build();
    retranslate();
    refresh();
    connect(&m_model, &StudioModel::takeChanged, this, &MusicLibraryView::takeChanged);
}

MusicLibraryView *MusicLibraryView::present(StudioModel &model,
                                            MusicLibraryMode mode,
                                            StudioViewServices services,
                                            QWidget *parent)
{
    auto *sheet = new MusicLibraryView(model, mode, std::move(services), parent);
    sheet->setObjectName(QStringLiteral("musicLibrary.sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

MusicLibraryView::~MusicLibraryView()
{
    stopPreview();
}

void MusicLibraryView::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(54);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(10);
    m_title = new QLabel(header);
    m_title->setFont(StudioStyle::sectionTitle());
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    m_busy = busyIndicator(header);
    m_busy->setObjectName(QStringLiteral("musicLibrary.busy"));
    headerRow->addWidget(m_busy);
    m_import = new QPushButton(header);
    m_import->setObjectName(QStringLiteral("musicLibrary.import"));
    connect(m_import, &QPushButton::clicked, this, &MusicLibraryView::chooseImports);
    headerRow->addWidget(m_import);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("musicLibrary.close"));
    m_close->setAutoRaise(true);
    m_close->setIcon(StudioIcon::named(QStringLiteral("xmark")));
    connect(m_close, &QToolButton::clicked, this, &MusicLibraryView::reject);
    headerRow->addWidget(m_close);
    root->addWidget(header);
    root->addWidget(new Divider(this));

    auto *searchArea = new QWidget(this);
    auto *searchOuter = new QHBoxLayout(searchArea);
    searchOuter->setContentsMargins(16, 10, 16, 10);
    auto *well = new WellBox(searchArea);
    auto *searchRow = new QHBoxLayout(well);
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->setSpacing(8);
    m_searchIcon =
        new Symbol(QStringLiteral("magnifyingglass"), &StudioStyle::secondaryLabel, well);
    searchRow->addWidget(m_searchIcon);
    m_search = new QLineEdit(well);
    m_search->setObjectName(QStringLiteral("musicLibrary.search"));
    m_search->setFrame(false);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The well is the field's background.
    QPalette clear = m_search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &typed) {
        m_query = typed;
        // Matches are read from the first.
        m_scroll->scrollTo(0);
        refresh();
    });
    searchRow->addWidget(m_search, 1);
    searchOuter->addWidget(well);
    root->addWidget(searchArea);
    root->addWidget(new Divider(this));

    m_listing = new QStackedWidget(this);
    m_listing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_loading = new QWidget(m_listing);
    m_loading->setObjectName(QStringLiteral("musicLibrary.loading"));
    {
        auto *column = new QVBoxLayout(m_loading);
        column->setAlignment(Qt::AlignCenter);
        column->addWidget(busyIndicator(m_loading), 0, Qt::AlignHCenter);
        m_loadingLabel = new QLabel(m_loading);
        m_loadingLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(m_loadingLabel);
    }
    m_listing->addWidget(m_loading);

    m_errorView = new QWidget(m_listing);
    {
        auto *column = new QVBoxLayout(m_errorView);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->setAlignment(Qt::AlignCenter);
        m_errorText = new QLabel(m_errorView);
        m_errorText->setObjectName(QStringLiteral("musicLibrary.error"));
        m_errorText->setTextFormat(Qt::PlainText);
        m_errorText->setWordWrap(true);
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
        column->addWidget(m_errorText);
        m_retry = new QPushButton(m_errorView);
        m_retry->setObjectName(QStringLiteral("musicLibrary.retry"));
        connect(m_retry, &QPushButton::clicked, this, [self = QPointer(this)] {
            spawnTask([self]() -> QCoro::Task<void> {
                if (self) {
                    co_await self->reload();
                }
            });
        });
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
    m_listing->addWidget(m_errorView);

    m_scroll = new StudioScrollView(Qt::Vertical, m_listing);
    MusicTrackRow::Actions actions;
    actions.preview = [this](const MusicLibraryTrack &track) {
        togglePreview(track);
    };
    if (m_mode == MusicLibraryMode::ApplyToRecording) {
        actions.apply = [self = QPointer(this)](const MusicLibraryTrack &track) {
            spawnTask([self, track]() -> QCoro::Task<void> {
                if (self) {
                    co_await self->apply(track);
                }
            });
        };
    }
    actions.rename = [this](const MusicLibraryTrack &track) {
        beginRename(track);
    };
    actions.remove = [this](const MusicLibraryTrack &track) {
        beginRemove(track);
    };
    m_rows = new MusicTrackList(m_scroll, std::move(actions));
    m_scroll->setWidget(m_rows);
    m_scroll->setWidgetResizable(true);
    // The sheet's panel colour shows through the list.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false); // setWidget() turned it on
    m_listing->addWidget(m_scroll);

    m_noResults = new StudioListEmptyState(
        {QT_TRANSLATE_NOOP("Kestio", "未找到匹配项"),
         std::nullopt,
         nullptr,
         QT_TRANSLATE_NOOP("Kestio", "清除搜索"),
         QStringLiteral("musicLibrary.clearSearch")},
        [this] { m_search->clear(); },
        m_listing);
    m_noResults->setObjectName(QStringLiteral("musicLibrary.noResults"));
    m_listing->addWidget(m_noResults);

    m_empty = new StudioListEmptyState(
        {QT_TRANSLATE_NOOP("Kestio", "音乐库是空的"),
         QStringLiteral("music.note.list"),
         QT_TRANSLATE_NOOP("Kestio", "导入音频后，可以在剪辑时选用。"),
         QT_TRANSLATE_NOOP("Kestio", "导入音乐"),
         QStringLiteral("musicLibrary.import")},
        [this] { chooseImports(); },
        m_listing);
    m_empty->setObjectName(QStringLiteral("musicLibrary.empty"));
    m_listing->addWidget(m_empty);
    root->addWidget(m_listing, 1);

    m_banner = new QWidget(this);
    {
        auto *column = new QVBoxLayout(m_banner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new Divider(m_banner));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 9, 16, 9);
        row->setSpacing(8);
        m_bannerIcon =
            new Symbol(QStringLiteral("info.circle"), &StudioStyle::secondaryLabel, m_banner);
        row->addWidget(m_bannerIcon, 0, Qt::AlignTop);
        m_bannerText = new QLabel(m_banner);
        m_bannerText->setObjectName(QStringLiteral("musicLibrary.error"));
        m_bannerText->setTextFormat(Qt::PlainText);
        m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_bannerText->setWordWrap(true);
        m_bannerText->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
        row->addWidget(m_bannerText, 1);
        column->addLayout(row);
    }
    root->addWidget(m_banner);
}

void MusicLibraryView::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    setWindowTitle(language.text(QT_TRANSLATE_NOOP("Kestio", "背景音乐库")));
    m_title->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "背景音乐库")));
    m_import->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "导入")));
    const QString close = language.text(QT_TRANSLATE_NOOP("Kestio", "关闭音乐库"));
    m_close->setToolTip(close);
    m_close->setAccessibleName(close);
    m_search->setPlaceholderText(language.text(QT_TRANSLATE_NOOP("Kestio", "搜索音乐")));
    m_loadingLabel->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "正在读取音乐库")));
    m_retry->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "重试")));
    refresh();
}

void MusicLibraryView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), StudioStyle::panel());
}

std::vector<MusicLibraryTrack> MusicLibraryView::visibleTracks() const
{
    const QString query = m_query.trimmed();
    if (query.isEmpty()) {
        return m_tracks;
    }
    const QString folded = searchFolded(query);
    std::vector<MusicLibraryTrack> visible;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_foldedNames[i].contains(folded)) {
            visible.push_back(m_tracks[i]);
        }
    }
    return visible;
}

void MusicLibraryView::setPhase(Phase phase)
{
    m_phase = phase;
    refresh();
    if (phase == Phase::Idle && m_closeWhenIdle) {
        m_closeWhenIdle = false;
        done(QDialog::Rejected);
    }
}

void MusicLibraryView::setFailure(std::optional<QString> failure)
{
    m_failure = std::move(failure);
    refresh();
}

// Everything shown follows from the state; rows are kept, only shown, hidden and enabled.
void MusicLibraryView::refresh()
{
    const bool idle = m_phase == Phase::Idle;
    const bool writing = m_phase == Phase::Writing;
    const bool listed = !m_tracks.empty();

    m_busy->setVisible(writing);
    m_import->setVisible(listed || m_failure.has_value());
    m_import->setEnabled(idle);
    m_close->setEnabled(!writing);

    const std::vector<MusicLibraryTrack> visible = visibleTracks();
    m_rows->setTracks(visible);
    m_rows->setState(m_playingID, idle, writing);
    if (m_phase == Phase::Loading && !listed) {
        m_listing->setCurrentWidget(m_loading);
    } else if (m_failure && !listed) {
        m_errorText->setText(lookedUp(*m_failure));
        m_listing->setCurrentWidget(m_errorView);
    } else if (listed && !visible.empty()) {
        m_listing->setCurrentWidget(m_scroll);
    } else if (listed) {
        m_listing->setCurrentWidget(m_noResults);
    } else {
        m_listing->setCurrentWidget(m_empty);
    }
    m_retry->setEnabled(idle);
    m_empty->setEnabled(idle);

    const bool banner = m_failure.has_value() && listed;
    m_banner->setVisible(banner);
    if (banner) {
        m_bannerText->setText(lookedUp(*m_failure));
    }
    update();
}

QCoro::Task<void> MusicLibraryView::replaceTracks(bool clearFailure)
{
    QPointer self(this);
    const std::shared_ptr<MusicLibrary> library = m_model.musicLibrary();
    std::optional<QString> failed;
    std::vector<MusicLibraryTrack> answer;
    try {
        answer = co_await library->tracks();
    } catch (...) {
        failed = failureText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (!failed) {
        m_tracks = std::move(answer);
        // Names are folded once per list; each keystroke folds only the query.
        m_foldedNames.clear();
        for (const MusicLibraryTrack &track : m_tracks) {
            m_foldedNames.push_back(searchFolded(QString::fromStdString(track.name())));
        }
        if (clearFailure) {
            m_failure.reset();
        }
    } else if (!(m_failure && !clearFailure)) {
        m_failure = failed;
    }
    refresh();
}

QCoro::Task<void> MusicLibraryView::reload()
{
    if (m_phase != Phase::Idle) {
        co_return;
    }
    QPointer self(this);
    m_phase = Phase::Loading;
    setFailure(std::nullopt);
    co_await replaceTracks(true);
    if (self && m_phase == Phase::Loading) {
        setPhase(Phase::Idle);
    }
}

void MusicLibraryView::togglePreview(const MusicLibraryTrack &track)
{
    if (m_playingID == track.id) {
        stopPreview();
        return;
    }
    stopPreview();
    m_model.pausePlayback();
    if (!m_services.makeTrackPreview) {
        return;
    }
    m_player = m_services.makeTrackPreview(track.url);
    if (!m_player) {
        return;
    }
    m_playingID = track.id;
    TrackPreview *player = m_player.get();
    connect(player, &TrackPreview::ended, this, [this] {
        if (isCurrentPreview(sender())) {
            stopPreview();
        }
    });
    connect(player, &TrackPreview::failedDuringPlayback, this, [this](const QString &failure) {
        if (isCurrentPreview(sender())) {
            previewFailed(failure.isEmpty() ? std::nullopt : std::optional(failure));
        }
    });
    watchPreviewStatus();
    refresh();
    if (m_player) {
        m_player->play();
    }
}

// Reads the status now and then follows it until it settles; a new preview replaces the
// player and with it this watch.
void MusicLibraryView::watchPreviewStatus()
{
    if (!m_playingID || !m_player) {
        return;
    }
    auto check = [this] {
        if (!isCurrentPreview(m_player.get())
            || m_player->status() != TrackPreview::Status::Failed) {
            return;
        }
        previewFailed(m_player->failureText());
    };
    connect(m_player.get(), &TrackPreview::statusChanged, this, [this, check] {
        if (isCurrentPreview(sender())) {
            check();
        }
    });
    check();
}

void MusicLibraryView::previewFailed(const std::optional<QString> &failure)
{
    stopPreview();
    setFailure(failure.value_or(QString::fromUtf8(kUnplayable)));
}

void MusicLibraryView::stopPreview()
{
    if (m_player) {
        m_player->pause();
        // Deleted later: this may run inside one of the player's own signals.
        m_player.release()->deleteLater();
    }
    if (m_playingID) {
        m_playingID.reset();
        refresh();
    }
}

bool MusicLibraryView::isCurrentPreview(const QObject *sender) const
{
    return sender != nullptr && m_player && sender == m_player.get();
}

void MusicLibraryView::chooseImports()
{
    if (m_phase != Phase::Idle || !m_services.shell) {
        return;
    }
    StudioOpenPanel panel;
    panel.mimeTypes = mimeTypesOf(QStringLiteral("audio"));
    panel.allowsMultipleSelection = true;
    panel.prompt = interfaceText(QT_TRANSLATE_NOOP("Kestio", "导入"));
    QPointer self(this);
    std::vector<std::filesystem::path> chosen = m_services.shell->runOpenPanel(panel);
    if (!self || chosen.empty()) {
        return;
    }
    spawnTask([self, chosen = std::move(chosen)]() -> QCoro::Task<void> {
        if (self) {
            co_await self->importTracks(chosen);
        }
    });
}

QCoro::Task<void> MusicLibraryView::importTracks(std::vector<std::filesystem::path> files)
{
    if (m_phase != Phase::Idle) {
        co_return;
    }
    QPointer self(this);
    setPhase(Phase::Writing);
    const std::shared_ptr<MusicLibrary> library = m_model.musicLibrary();
    QStringList lines;
    for (const std::filesystem::path &file : files) {
        try {
            co_await library->importTrack(file);
        } catch (...) {
            const QString failure = failureText(std::current_exception());
            lines.push_back(QString::fromStdString(file.filename().string()) + QStringLiteral(" · ")
                            + lookedUp(failure));
        }
    }
    if (!self) {
        co_return;
    }
    m_failure = lines.isEmpty() ? std::nullopt : std::optional(lines.join(QLatin1Char('\n')));
    co_await replaceTracks(false);
    if (self) {
        setPhase(Phase::Idle);
    }
}

QCoro::Task<void> MusicLibraryView::commitRename(MusicLibraryTrack track, QString typed)
{
    const QString title = typed.trimmed();
    if (title == QString::fromStdString(track.name())) {
        co_return;
    }
    // Held in a named task: GCC 12 destroys temporaries of a co_await expression twice.
    auto write =
        writeTrack(track, [id = track.id, name = title.toStdString()](MusicLibrary &library) {
            return library.rename(id, name);
        });
    co_await write;
}

QCoro::Task<void> MusicLibraryView::commitRemove(MusicLibraryTrack track)
{
    auto write =
        writeTrack(track, [id = track.id](MusicLibrary &library) { return library.remove(id); });
    co_await write;
}

// A rename or removal: the track's preview stops first (its file is about to change), then
// the one write path: writing, the call, its failure or none, the list again, idle.
QCoro::Task<void>
MusicLibraryView::writeTrack(MusicLibraryTrack track,
                             std::function<QCoro::Task<void>(MusicLibrary &)> call)
{
    if (m_playingID == track.id) {
        stopPreview();
    }
    if (m_phase != Phase::Idle) {
        co_return;
    }
    QPointer self(this);
    setPhase(Phase::Writing);
    const std::shared_ptr<MusicLibrary> library = m_model.musicLibrary();
    std::optional<QString> failed;
    try {
        co_await call(*library);
    } catch (...) {
        failed = failureText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    m_failure = failed;
    co_await replaceTracks(false);
    if (self) {
        setPhase(Phase::Idle);
    }
}

QCoro::Task<void> MusicLibraryView::apply(MusicLibraryTrack track)
{
    if (m_mode != MusicLibraryMode::ApplyToRecording || m_phase != Phase::Idle) {
        co_return;
    }
    QPointer self(this);
    QPointer<StudioModel> model(&m_model);
    setPhase(Phase::Writing);
    stopPreview();
    const bool applied = co_await m_model.applyBackgroundMusic(track.url);
    if (!self) {
        co_return;
    }
    if (applied) {
        m_closeWhenIdle = false;
        m_phase = Phase::Idle;
        done(QDialog::Accepted);
        co_return;
    }
    const std::optional<QString> notice = model ? model->notice() : std::nullopt;
    m_failure =
        notice ? *notice
               : QString::fromUtf8(QT_TRANSLATE_NOOP("Kestio", "当前录制状态无法执行此操作。"));
    setPhase(Phase::Idle);
}

void MusicLibraryView::beginRename(const MusicLibraryTrack &track)
{
    if (m_phase != Phase::Idle || m_renameDialog) {
        return;
    }
    m_renaming = track;
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(interfaceText(QT_TRANSLATE_NOOP("Kestio", "重命名")));
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(interfaceText(QT_TRANSLATE_NOOP("Kestio", "重命名")), dialog);
    title->setFont(StudioStyle::font(StudioStyle::TextStyle::Headline));
    column->addWidget(title);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("musicLibrary.rename.field"));
    field->setPlaceholderText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "名称")));
    field->setText(QString::fromStdString(track.name()));
    field->selectAll();
    column->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *save = buttons->addButton(interfaceText(QT_TRANSLATE_NOOP("Kestio", "保存")),
                                           QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("musicLibrary.rename.save"));
    save->setDefault(true);
    buttons->addButton(interfaceText(QT_TRANSLATE_NOOP("Kestio", "取消")),
                       QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    connect(dialog, &QDialog::finished, this, [this, field](int result) {
        std::optional<MusicLibraryTrack> pending = std::exchange(m_renaming, std::nullopt);
        if (result != QDialog::Accepted || !pending) {
            return;
        }
        spawnTask([self = QPointer(this),
                   track = *pending,
                   typed = field->text()]() -> QCoro::Task<void> {
            if (self) {
                co_await self->commitRename(track, typed);
            }
        });
    });
    m_renameDialog = dialog;
    dialog->open();
}

void MusicLibraryView::beginRemove(const MusicLibraryTrack &track)
{
    if (m_phase != Phase::Idle || m_removeDialog) {
        return;
    }
    m_removing = track;
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "从音乐库移除？")));
    box->setInformativeText(
        interfaceText(QT_TRANSLATE_NOOP("Kestio", "已用在录制里的音乐会保留。")));
    QPushButton *remove = box->addButton(interfaceText(QT_TRANSLATE_NOOP("Kestio", "移除")),
                                         QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("musicLibrary.remove.confirm"));
    QPushButton *cancel =
        box->addButton(interfaceText(QT_TRANSLATE_NOOP("Kestio", "取消")), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, remove](int) {
        std::optional<MusicLibraryTrack> pending = std::exchange(m_removing, std::nullopt);
        if (box->clickedButton() != remove || !pending) {
            return;
        }
        spawnTask([self = QPointer(this), track = *pending]() -> QCoro::Task<void> {
            if (self) {
                co_await self->commitRemove(track);
            }
        });
    });
    m_removeDialog = box;
    box->open();
}

void MusicLibraryView::reject()
{
    if (m_phase == Phase::Writing) {
        return;
    }
    QDialog::reject();
}

void MusicLibraryView::closeEvent(QCloseEvent *event)
{
    if (m_phase == Phase::Writing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MusicLibraryView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_search->setFocus();
    if (m_loadedOnce) {
        return;
    }
    m_loadedOnce = true;
    spawnTask([self = QPointer(this)]() -> QCoro::Task<void> {
        if (!self) {
            co_return;
        }
        co_await self->replaceTracks(true);
        if (self && self->m_phase == Phase::Loading) {
            self->setPhase(Phase::Idle);
        }
    });
}

void MusicLibraryView::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    stopPreview();
}

void MusicLibraryView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

// The apply sheet belongs to the take it was opened for: another take behind it (an agent's
// project.open) closes it without writing; a running apply is left to the controller.
void MusicLibraryView::takeChanged()
{
    if (m_mode != MusicLibraryMode::ApplyToRecording) {
        return;
    }
    const std::optional<DemoTake> &take = m_model.take();
    if (take && m_openedFor && take->url == *m_openedFor) {
        return;
    }
    stopPreview();
    if (m_phase == Phase::Writing) {
        m_closeWhenIdle = true;
        return;
    }
    done(QDialog::Rejected);
}

} // namespace kestio
