#pragma once

#include <QObject>

#include <memory>

struct sd_bus_slot;

namespace kestio {

class SystemAppearance;

namespace dbus {
class SessionBus;
}

// Feeds SystemAppearance from the desktop portal's settings: "color-scheme" of
// "org.freedesktop.appearance" (1 is dark; 0, 2, an error or no portal are light) and
// "enable-animations" of "org.gnome.desktop.interface" (off asks for reduced motion; absent
// is not reduced), read at start and followed through SettingChanged. Owns its own session
// bus connection. Main thread.
class DesktopAppearance final : public QObject
{
    Q_OBJECT

public:
    explicit DesktopAppearance(SystemAppearance &appearance, QObject *parent = nullptr);
    ~DesktopAppearance() override;

    // Reads both settings now (waiting at most a second for each) and subscribes to their
    // changes. Without a session bus it leaves the appearance as it is.
    void start();

private:
    void readAll();

    SystemAppearance &m_appearance;
    std::unique_ptr<dbus::SessionBus> m_bus;
    sd_bus_slot *m_match = nullptr;
};

} // namespace kestio
