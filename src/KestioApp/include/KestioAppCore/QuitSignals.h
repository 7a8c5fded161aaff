#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kestio {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread: the handler only
// writes a byte to a pipe, which a socket notifier reads from the event loop. One per
// process; main thread; owns the pipe and the notifier and restores the default
// dispositions when it goes away.
class QuitSignals final : public QObject
{
public:
    explicit QuitSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;
    QuitSignals(QuitSignals &&) = delete;
    QuitSignals &operator=(QuitSignals &&) = delete;

private:
    void drain();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestio
