#pragma once

#include <KestioPresentation/Updater.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kestio {

// The update settings the application menu and the settings window show: one value per
// combined report of the updater.
struct UpdateSettings
{
    // Checking and downloading both on, as reported when this value was made.
    bool automatic = false;
    // On: checking, then downloading. Off: downloading, then checking.
    std::function<void(bool)> setAutomatic;
    bool canCheck = false;
    std::function<void()> check;
};

// Turns an updater's three settings into UpdateSettings: absent until all three have
// reported, then a new value on every later change of any of them. Without an updater (the
// tool's background host, a build without a feed) the settings stay absent for good.
// Main thread; owns the updater.
class AppUpdates final : public QObject
{
    Q_OBJECT

public:
    explicit AppUpdates(std::unique_ptr<Updater> updater, QObject *parent = nullptr);
    ~AppUpdates() override;

    const std::optional<UpdateSettings> &settings() const { return m_settings; }

Q_SIGNALS:
    void settingsChanged();

private:
    void combine();

    std::unique_ptr<Updater> m_updater;
    std::optional<UpdateSettings> m_settings;
};

} // namespace kestio
