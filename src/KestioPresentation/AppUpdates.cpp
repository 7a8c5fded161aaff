#include <KestioPresentation/AppUpdates.h>

#include <QPointer>

namespace kestio {

AppUpdates::AppUpdates(std::unique_ptr<Updater> updater, QObject *parent)
    : QObject(parent)
    , m_updater(std::move(updater))
{
    if (!m_updater) {
        return;
    }
    Updater *source = m_updater.get();
    connect(source, &Updater::canCheckForUpdatesChanged, this, &AppUpdates::combine);
    connect(source, &Updater::automaticallyChecksForUpdatesChanged, this, &AppUpdates::combine);
    connect(source, &Updater::automaticallyDownloadsUpdatesChanged, this, &AppUpdates::combine);
    combine();
}

AppUpdates::~AppUpdates() = default;

void AppUpdates::combine()
{
    const std::optional<bool> canCheck = m_updater->canCheckForUpdates();
    const std::optional<bool> checks = m_updater->automaticallyChecksForUpdates();
    const std::optional<bool> downloads = m_updater->automaticallyDownloadsUpdates();
    if (!canCheck || !checks || !downloads) {
        return;
    }
    const QPointer<Updater> updater = m_updater.get();
    UpdateSettings settings;
    settings.automatic = *checks && *downloads;
    settings.canCheck = *canCheck;
    settings.setAutomatic = [updater](bool on) {
        // The first setter's report replaces the settings holding this closure: only the
        // local copy is used after it.
        const QPointer<Updater> target = updater;
        if (!target) {
            return;
        }
        // Never downloading without checking, not even between the two calls.
        if (on) {
            target->setAutomaticallyChecksForUpdates(true);
            if (target) {
                target->setAutomaticallyDownloadsUpdates(true);
            }
        } else {
            target->setAutomaticallyDownloadsUpdates(false);
            if (target) {
                target->setAutomaticallyChecksForUpdates(false);
            }
        }
    };
    settings.check = [updater] {
        if (updater) {
            updater->checkForUpdates();
        }
    };
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
}

} // namespace kestio
