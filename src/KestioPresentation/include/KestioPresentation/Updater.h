#pragma once

#include <QObject>

#include <optional>

namespace kestio {

// A software updater as the studio sees it: three observable settings (whether a check can
// start now, whether it checks automatically, whether it downloads automatically), their
// two setters and a manual check. A value is absent until the updater has reported it; each
// signal follows a change of its value. Main thread.
class Updater : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<bool> canCheckForUpdates() const = 0;
    virtual std::optional<bool> automaticallyChecksForUpdates() const = 0;
    virtual std::optional<bool> automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // Starts a check that the updater reports in its own interface.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
};

} // namespace kestio
