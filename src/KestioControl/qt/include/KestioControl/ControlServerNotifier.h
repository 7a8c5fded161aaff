#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QSocketNotifier;
class QTimer;

namespace kestio {

class ControlServer;

// Drives a started ControlServer from the Qt event loop: socket notifiers on the bus
// descriptor for the events the server asks for, and a single-shot timer for its
// time-out. Each wake-up runs one process() step and re-arms. Main thread; owns its
// notifiers and timer, not the server, which must outlive it.
class ControlServerNotifier : public QObject
{
public:
    // `lost` runs once, from the event loop, when the bus connection goes away under a
    // running server (not when the server is stopped).
    explicit ControlServerNotifier(ControlServer &server,
                                   std::function<void()> lost = {},
                                   QObject *parent = nullptr);
    ~ControlServerNotifier() override;
    ControlServerNotifier(const ControlServerNotifier &) = delete;
    ControlServerNotifier &operator=(const ControlServerNotifier &) = delete;
    ControlServerNotifier(ControlServerNotifier &&) = delete;
    ControlServerNotifier &operator=(ControlServerNotifier &&) = delete;

private:
    void step();
    void rearm();

    ControlServer &m_server;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QTimer *m_timer = nullptr;
    std::function<void()> m_lost;
};

} // namespace kestio
