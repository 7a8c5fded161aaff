#include <KestioApplication/OffMainThread.h>

#include <deque>
#include <mutex>

namespace kestio::detail {

namespace {

struct PoolHandover
{
    // Guards jobs; never held while a job runs.
    std::mutex lock;
    std::deque<std::function<void()>> jobs;
};

PoolHandover &poolHandover()
{
    static PoolHandover instance;
    return instance;
}

} // namespace

void startOnThreadPool(QThreadPool *pool, std::function<void()> job)
{
    PoolHandover &handover = poolHandover();
    {
        const std::lock_guard guard(handover.lock);
        handover.jobs.push_back(std::move(job));
    }
    // Each pool run takes the oldest job; which thread runs which job does not matter.
    pool->start([] {
        std::function<void()> next;
        {
            PoolHandover &queue = poolHandover();
            const std::lock_guard guard(queue.lock);
            if (queue.jobs.empty()) {
                return;
            }
            next = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        next();
    });
}

} // namespace kestio::detail
