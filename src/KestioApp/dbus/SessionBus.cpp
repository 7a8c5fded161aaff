#include "dbus/SessionBus.h"

#include <QSocketNotifier>
#include <QTimer>

#include <systemd/sd-bus.h>

#include <poll.h>
#include <time.h>

namespace kestio::dbus {

std::unique_ptr<SessionBus> SessionBus::open(QObject *parent)
{
    sd_bus *bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 || bus == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<SessionBus>(new SessionBus(bus, parent));
}

SessionBus::SessionBus(sd_bus *bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    const int fd = sd_bus_get_fd(m_bus);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SessionBus::step);
    if (fd >= 0) {
        m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(m_read, &QSocketNotifier::activated, this, &SessionBus::step);
        connect(m_write, &QSocketNotifier::activated, this, &SessionBus::step);
    }
    rearm();
}

SessionBus::~SessionBus()
{
    sd_bus_flush_close_unref(m_bus);
}

void SessionBus::step()
{
    // Every queued message is handled before the loop runs again.
    while (sd_bus_process(m_bus, nullptr) > 0) {
    }
    rearm();
}

void SessionBus::rearm()
{
    if (m_read == nullptr) {
        return;
    }
    const int events = sd_bus_get_events(m_bus);
    if (events < 0) {
        // The connection is gone: nothing more will come.
        m_read->setEnabled(false);
        m_write->setEnabled(false);
        m_timer->stop();
        return;
    }
    m_read->setEnabled((events & POLLIN) != 0);
    m_write->setEnabled((events & POLLOUT) != 0);
    uint64_t deadline = 0;
    if (sd_bus_get_timeout(m_bus, &deadline) < 0 || deadline == UINT64_MAX) {
        m_timer->stop();
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUsec = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
    const uint64_t waitMs = deadline > nowUsec ? (deadline - nowUsec + 999) / 1000 : 0;
    m_timer->start(static_cast<int>(std::min<uint64_t>(waitMs, 60000)));
}

} // namespace kestio::dbus
