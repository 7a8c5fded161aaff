#include <KestioApplication/MainThread.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace kestio {

namespace {

// Jobs handed over from any thread, run in order on the main thread. The handover goes
// through this queue rather than inside Qt's event so that what a worker wrote before
// posting is visibly ordered before the job reads it (thread sanitizers see the lock).
struct Handover
{
    // Guards jobs; never held while a job runs.
    std::mutex lock;
    std::deque<std::function<void()>> jobs;
};

Handover &handover()
{
    static Handover instance;
    return instance;
}

void runNextJob()
{
    std::function<void()> job;
    {
        Handover &queue = handover();
        const std::lock_guard guard(queue.lock);
        if (queue.jobs.empty()) {
            return;
        }
        job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
    }
    job();
}

} // namespace

void postToMainThread(std::function<void()> job)
{
    // The application object lives on the main thread, so its queue is the main loop's.
    QCoreApplication *application = QCoreApplication::instance();
    // A pool job that ends while the application is being destroyed has nobody to answer.
    if (application == nullptr) {
        return;
    }
    {
        Handover &queue = handover();
        const std::lock_guard guard(queue.lock);
        queue.jobs.push_back(std::move(job));
    }
    // One wake-up per job keeps the jobs in posting order with every other queued call.
    QMetaObject::invokeMethod(application, &runNextJob, Qt::QueuedConnection);
}

bool isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace kestio
