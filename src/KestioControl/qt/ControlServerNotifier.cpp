#include "KestioControl/ControlServerNotifier.h"

#include <KestioControl/ControlServer.h>

#include <QSocketNotifier>
#include <QTimer>

#include <utility>

#include <poll.h>

namespace kestio {

ControlServerNotifier::ControlServerNotifier(ControlServer &server,
                                             std::function<void()> lost,
                                             QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_lost(std::move(lost))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ControlServerNotifier::step);
    if (m_server.running()) {
        const qintptr fd = m_server.fd();
        m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(m_read, &QSocketNotifier::activated, this, &ControlServerNotifier::step);
        connect(m_write, &QSocketNotifier::activated, this, &ControlServerNotifier::step);
    }
    // A reply finished later may leave bytes to write: re-arm from the event loop, never
    // from inside the completion.
    m_server.setActivityCallback([self = QPointer<ControlServerNotifier>(this)] {
        if (self) {
            QMetaObject::invokeMethod(self, &ControlServerNotifier::rearm, Qt::QueuedConnection);
        }
    });
    rearm();
}

ControlServerNotifier::~ControlServerNotifier()
{
    m_server.setActivityCallback({});
}

void ControlServerNotifier::step()
{
    const bool wasRunning = m_server.running();
    m_server.process();
    rearm();
    if (wasRunning && !m_server.running() && m_lost) {
        // Queued: the owner may replace this notifier in its reaction.
        QMetaObject::invokeMethod(this, std::exchange(m_lost, {}), Qt::QueuedConnection);
    }
}

void ControlServerNotifier::rearm()
{
    if (!m_server.running() || m_read == nullptr) {
        if (m_read != nullptr) {
            m_read->setEnabled(false);
            m_write->setEnabled(false);
        }
        m_timer->stop();
        return;
    }
    const short events = m_server.events();
    m_read->setEnabled((events & POLLIN) != 0);
    m_write->setEnabled((events & POLLOUT) != 0);
    const int timeout = m_server.pollTimeoutMs();
    if (timeout < 0) {
        m_timer->stop();
    } else {
        m_timer->start(timeout);
    }
}

} // namespace kestio
