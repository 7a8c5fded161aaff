#include "KestioAppCore/LaunchPanel.h"

#include <KestioViews/StudioLaunchView.h>

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kestio {

namespace {

QRegion roundedMask(const QSize &size, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

LaunchPanel::LaunchPanel(std::function<void()> openStudio, QObject *parent)
    : QObject(parent)
    , m_openStudio(std::move(openStudio))
{}

LaunchPanel::~LaunchPanel()
{
    delete m_window.data();
}

QWidget *LaunchPanel::window() const
{
    return m_window;
}

StudioLaunchView *LaunchPanel::view() const
{
    return m_view;
}

void LaunchPanel::start(bool reducedMotion, bool composited)
{
    if (m_started) {
        return;
    }
    m_started = true;
    if (reducedMotion) {
        if (m_openStudio) {
            m_openStudio();
        }
        return;
    }
    // A splash window: no frame, no task-bar entry, no focus taken when shown.
    auto *window =
        new QWidget(nullptr,
                    Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window->setObjectName(QStringLiteral("studio.launchWindow"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const QSize size(StudioLaunchView::kWidth, StudioLaunchView::kHeight);
    window->setFixedSize(size);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<LaunchPanel> self(this);
    m_view = new StudioLaunchView(
        [self] {
            if (self) {
                self->finish();
            }
        },
        window);
    layout->addWidget(m_view);
    if (composited) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        connect(m_view, &StudioLaunchView::contentOpacityChanged, window, [window](qreal opacity) {
            window->setWindowOpacity(opacity);
        });
    } else {
        // Without a compositor nothing is translucent: cut the corners instead.
        window->setMask(roundedMask(size, StudioLaunchView::kCornerRadius));
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    m_window = window;
    window->show();
}

void LaunchPanel::finish()
{
    if (!m_window) {
        return;
    }
    // The field goes first, so the call that closes the panel is the only one that acts.
    QWidget *window = m_window;
    m_window = nullptr;
    window->hide();
    // The view is still inside its own signal; it goes once that has returned.
    window->deleteLater();
    if (m_openStudio) {
        m_openStudio();
    }
}

} // namespace kestio
