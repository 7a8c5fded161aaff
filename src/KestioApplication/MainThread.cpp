#include <KestioApplication/MainThread.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace kestio {

void postToMainThread(std::function<void()> job)
{
    // The application object lives on the main thread, so its queue is the main loop's.
    QCoreApplication *application = QCoreApplication::instance();
    Q_ASSERT(application != nullptr);
    if (application == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(application, std::move(job), Qt::QueuedConnection);
}

bool isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace kestio
