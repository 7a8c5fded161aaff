#include <KestioPresentation/QuitCoordinator.h>
#include <KestioPresentation/StudioModel.h>

#include <QCoreApplication>
#include <QMetaObject>

namespace kestio {

QuitCoordinator::QuitCoordinator(StudioModel &model, Exit exit, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_exit(exit ? std::move(exit) : Exit([](int code) { QCoreApplication::exit(code); }))
{
    connect(&model, &StudioModel::quitApproved, this, [this] {
        if (m_waiting) {
            m_waiting = false;
            exitSoon();
        }
    });
}

QuitReply QuitCoordinator::requestQuit(QuitOrigin origin)
{
    if (m_exiting) {
        return QuitReply::Now;
    }
    if (!m_model) {
        exitSoon();
        return QuitReply::Now;
    }
    const QuitReply reply = m_model->prepareToQuit(origin);
    switch (reply) {
    case QuitReply::Cancel:
        // A quit already deferred stays so: what it stopped is stopping anyway.
        break;
    case QuitReply::Now:
        m_waiting = false;
        exitSoon();
        break;
    case QuitReply::Later:
        m_waiting = true;
        break;
    }
    return reply;
}

void QuitCoordinator::exitSoon()
{
    if (m_exiting) {
        return;
    }
    m_exiting = true;
    // Queued: the request that led here, an alert's answer or a signal, finishes first.
    QMetaObject::invokeMethod(
        this,
        [this] { m_exit(0); },
        Qt::QueuedConnection);
}

} // namespace kestio
