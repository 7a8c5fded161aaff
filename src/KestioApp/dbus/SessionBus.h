#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
class QTimer;

struct sd_bus;

namespace kestio::dbus {

// A session-bus connection of the studio's own for desktop services (the portal's
// settings, the file manager), driven from the Qt event loop: its descriptor in a
// QSocketNotifier, its time-out in a QTimer. Callers use sd-bus on `bus()` and call
// `rearm()` after queueing anything. Main thread.
class SessionBus final : public QObject
{
    Q_OBJECT

public:
    // None when there is no session bus.
    static std::unique_ptr<SessionBus> open(QObject *parent = nullptr);
    ~SessionBus() override;

    sd_bus *bus() const { return m_bus; }
    void rearm();

private:
    explicit SessionBus(sd_bus *bus, QObject *parent);
    void step();

    sd_bus *m_bus;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace kestio::dbus
