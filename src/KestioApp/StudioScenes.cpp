#include "KestioAppCore/StudioScenes.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/AppUpdates.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/StudioScreens.h>
#include <KestioViews/StudioWindow.h>

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLayout>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace kestio {

namespace {

// The settings window's host: its content comes from the settings screen, and the window
// takes that content's size.
class SettingsWindow final : public QWidget
{
public:
    SettingsWindow(StudioModel &model, const StudioViewServices &services)
    {
        setObjectName(QStringLiteral("settings"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(makeSettingsContent(model, services, this));
        auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            retranslate();
        }
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        setWindowTitle(AppLanguage::current().text(QT_TRANSLATE_NOOP("Kestio", "设置")));
    }
};

} // namespace

StudioScenes::StudioScenes(StudioModel &model, StudioViewServices services, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_services(std::move(services))
{
    const QPointer<StudioScenes> self(this);
    m_services.openStudio = [self] {
        if (self) {
            self->openStudio();
        }
    };
    m_services.openSettings = [self] {
        if (self) {
            self->openSettings();
        }
    };
    QCoreApplication::instance()->installEventFilter(this);
    if (m_services.updates) {
        connect(m_services.updates.data(),
                &AppUpdates::settingsChanged,
                this,
                &StudioScenes::installReopen);
    }
    installReopen();
}

StudioScenes::~StudioScenes()
{
    if (m_model) {
        m_model->setReopenStudio({});
    }
    delete m_settings.data();
    delete m_window.data();
}

void StudioScenes::openStudio()
{
    if (!m_model) {
        return;
    }
    if (!m_window) {
        m_window = new StudioWindow(*m_model, m_services);
    }
    m_window->present();
}

void StudioScenes::openSettings()
{
    if (!m_model) {
        return;
    }
    if (!m_settings) {
        m_settings = new SettingsWindow(*m_model, m_services);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

bool StudioScenes::eventFilter(QObject *watched, QEvent *event)
{
    // The application's scenes are evaluated again when the interface language changes.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) {
        installReopen();
    }
    return QObject::eventFilter(watched, event);
}

void StudioScenes::installReopen()
{
    if (m_model) {
        // Replaces (and releases) the action installed before.
        m_model->setReopenStudio(m_services.openStudio);
    }
}

} // namespace kestio
