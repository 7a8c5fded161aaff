#include <KestioApplication/SharedTask.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioMenuBar.h>
#include <KestioViews/StudioStyle.h>

#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace kestio {

namespace {

QString &artworkResource()
{
    static QString resource = StudioIcon::applicationIconResource();
    return resource;
}

// Drawn from SVG at each size a panel may ask for, so scale 2 stays sharp.
QIcon drawIcon(bool recording)
{
    QIcon icon;
    const bool haveArtwork = QFile::exists(artworkResource());
    for (int size : {16, 22, 24, 32, 44, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (haveArtwork) {
            QSvgRenderer(artworkResource()).render(&painter, QRectF(0, 0, size, size));
        } else {
            // Panels do not tint: a mid grey reads on light and dark ones.
            painter.drawPixmap(0,
                               0,
                               StudioIcon::pixmap(QStringLiteral("film"),
                                                  QSize(size, size),
                                                  1.0,
                                                  QColor(0x8e, 0x8e, 0x93)));
        }
        if (recording) {
            // An accent dot with a light ring: a black mark would vanish on a dark panel.
            const qreal dot = size * 0.42;
            const QRectF mark(size - dot - size * 0.02, size - dot - size * 0.02, dot, dot);
            painter.setPen(QPen(Qt::white, std::max(1.0, size / 16.0)));
            painter.setBrush(QColor(0xff, 0x3b, 0x30));
            painter.drawEllipse(mark);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString looked(const char *key)
{
    return AppLanguage::current().text(key);
}

QAction *textLine(QMenu &menu, const char *key)
{
    QAction *line = menu.addAction(looked(key));
    line->setEnabled(false);
    return line;
}

} // namespace

StudioMenuBar::StudioMenuBar(StudioModel &model, StudioViewServices services, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_services(std::move(services))
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_menu->setObjectName(QStringLiteral("tray.menu"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StudioMenuBar::rebuildMenu);
    // Some panels send a left click without opening the menu.
    connect(m_icon.get(),
            &QSystemTrayIcon::activated,
            this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible()) {
                    m_menu->popup(QCursor::pos());
                }
            });
    connect(&model, &StudioModel::stageChanged, this, &StudioMenuBar::refreshIcon);
    connect(&model, &StudioModel::externalSessionChanged, this, &StudioMenuBar::refreshIcon);
    m_shownRecording = recordingLook();
    m_icon->setIcon(menuBarIcon(m_shownRecording));
    m_icon->setToolTip(accessibleLabel());
    rebuildMenu();
    m_icon->show();
}

StudioMenuBar::~StudioMenuBar() = default;

QIcon StudioMenuBar::menuBarIcon(bool recording)
{
    static QIcon idle;
    static QIcon recordingIcon;
    QIcon &cached = recording ? recordingIcon : idle;
    if (cached.isNull()) {
        cached = drawIcon(recording);
    }
    return cached;
}

void StudioMenuBar::setArtworkResource(const QString &resource)
{
    artworkResource() = resource;
}

bool StudioMenuBar::recordingLook() const
{
    if (!m_model) {
        return false;
    }
    const auto &session = m_model->externalSession();
    return m_model->stage() == StudioModel::Stage::Recording
           || (session && session->state == RecordingSessionState::Ready);
}

QString StudioMenuBar::accessibleLabel() const
{
    return recordingLook() ? looked(QT_TRANSLATE_NOOP("Kestio", "Kestio 正在录制"))
                           : QStringLiteral("Kestio");
}

void StudioMenuBar::refreshIcon()
{
    const bool recording = recordingLook();
    if (recording != m_shownRecording) {
        m_shownRecording = recording;
        m_icon->setIcon(menuBarIcon(recording));
    }
    m_icon->setToolTip(accessibleLabel());
    // An open menu follows at once; a closed one is built when it opens.
    if (m_menu->isVisible()) {
        rebuildMenu();
    }
}

void StudioMenuBar::openStudio()
{
    if (m_services.openStudio) {
        m_services.openStudio();
    }
}

void StudioMenuBar::rebuildMenu()
{
    ++m_rebuilds;
    m_menu->clear();
    if (!m_model) {
        return;
    }
    QMenu &menu = *m_menu;
    const QPointer<StudioModel> model = m_model;
    const auto stopFromMenu = [model] {
        spawnTask([model]() -> QCoro::Task<void> {
            if (model) {
                co_await model->stopFromMenu();
            }
        });
    };
    using Stage = StudioModel::Stage;
    const Stage stage = m_model->stage();
    if (const auto &session = m_model->externalSession()) {
        switch (session->state) {
        case RecordingSessionState::Starting:
            textLine(menu, QT_TRANSLATE_NOOP("Kestio", "正在开始录制"))
                ->setObjectName(QStringLiteral("tray.status"));
            break;
        case RecordingSessionState::Ready:
            menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "停止")), this, stopFromMenu)
                ->setObjectName(QStringLiteral("tray.stop"));
            break;
        case RecordingSessionState::Stopping:
            textLine(menu, QT_TRANSLATE_NOOP("Kestio", "正在整理素材"))
                ->setObjectName(QStringLiteral("tray.status"));
            break;
        case RecordingSessionState::Saved:
        case RecordingSessionState::Interrupted:
        case RecordingSessionState::Failed:
            break;
        }
    } else if (stage == Stage::Recording) {
        menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "结束录制并预览")), this, stopFromMenu)
            ->setObjectName(QStringLiteral("tray.stop"));
    }

    menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "打开工作台")),
                   this,
                   [this] { openStudio(); })
        ->setObjectName(QStringLiteral("tray.open"));

    switch (stage) {
    case Stage::Library:
        menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "新录制")),
                       this,
                       [this] {
                           if (m_model) {
                               m_model->newRecording();
                           }
                           openStudio();
                       })
            ->setObjectName(QStringLiteral("tray.newRecording"));
        break;
    case Stage::Setup: {
        QAction *start =
            menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "开始录制")), this, [this, model] {
                const QPointer<StudioMenuBar> self(this);
                spawnTask([model, self]() -> QCoro::Task<void> {
                    if (!model) {
                        co_return;
                    }
                    co_await model->start();
                    // Refused or failed: the window shows why.
                    if (model && self && model->stage() == Stage::Setup) {
                        self->openStudio();
                    }
                });
            });
        start->setObjectName(QStringLiteral("tray.start"));
        start->setEnabled(m_model->ready() && !m_model->loading());
        break;
    }
    case Stage::Starting:
        textLine(menu, QT_TRANSLATE_NOOP("Kestio", "正在开始录制"))
            ->setObjectName(QStringLiteral("tray.stage"));
        break;
    case Stage::Stopping:
        textLine(menu, QT_TRANSLATE_NOOP("Kestio", "正在整理素材"))
            ->setObjectName(QStringLiteral("tray.stage"));
        break;
    case Stage::Recording:
    case Stage::Editing:
        break;
    }

    menu.addSeparator();
    menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "设置…")),
                   this,
                   [this] {
                       if (m_services.openSettings) {
                           m_services.openSettings();
                       }
                   })
        ->setObjectName(QStringLiteral("tray.settings"));
    menu.addAction(looked(QT_TRANSLATE_NOOP("Kestio", "退出 Kestio")),
                   this,
                   [this] {
                       if (m_services.requestQuit) {
                           m_services.requestQuit(QuitOrigin::Tray);
                       }
                   })
        ->setObjectName(QStringLiteral("tray.quit"));
}

} // namespace kestio
