#include <KestioApplication/SerialQueue.h>

#include <queue>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace kestio {

namespace detail {

class SerialQueueWorker
{
public:
    using Clock = std::chrono::steady_clock;

    explicit SerialQueueWorker(const std::string &name)
        : m_thread([this, name] {
            // Linux limits thread names to 15 bytes.
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            loop();
        })
    {}

    ~SerialQueueWorker()
    {
        {
            const std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    bool enqueue(Clock::duration delay, std::function<void()> job)
    {
        {
            const std::lock_guard guard(m_lock);
            if (m_stopping) {
                return false;
            }
            m_jobs.push(Job{Clock::now() + delay, m_nextSequence++, std::move(job)});
        }
        m_wake.notify_one();
        return true;
    }

    std::thread::id threadID() const { return m_thread.get_id(); }

private:
    struct Job
    {
        Clock::time_point due;
        std::uint64_t sequence = 0;
        std::function<void()> work;
    };
    struct Later
    {
        bool operator()(const Job &a, const Job &b) const
        {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    void loop()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            if (m_jobs.empty()) {
                if (m_stopping) {
                    return;
                }
                m_wake.wait(guard);
                continue;
            }
            // A copy: the queue may grow, and move its elements, while this thread waits.
            const Clock::time_point due = m_jobs.top().due;
            if (due > Clock::now()) {
                if (m_stopping) {
                    return;
                }
                m_wake.wait_until(guard, due);
                continue;
            }
            std::function<void()> work = std::move(const_cast<Job &>(m_jobs.top()).work);
            m_jobs.pop();
            guard.unlock();
            try {
                work();
            } catch (...) {
                // Jobs report their own failures; nothing can be told here.
            }
            work = nullptr;
            guard.lock();
        }
    }

    // Guards m_jobs, m_nextSequence and m_stopping; never held while a job runs.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::priority_queue<Job, std::vector<Job>, Later> m_jobs;
    std::uint64_t m_nextSequence = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace detail

SerialQueue::SerialQueue(std::string name)
    : m_name(std::move(name))
    , m_worker(std::make_unique<detail::SerialQueueWorker>(m_name))
{}

SerialQueue::~SerialQueue() = default;

void SerialQueue::post(std::function<void()> job)
{
    m_worker->enqueue(std::chrono::steady_clock::duration::zero(), std::move(job));
}

void SerialQueue::postDelayed(std::chrono::steady_clock::duration delay, std::function<void()> job)
{
    m_worker->enqueue(delay, std::move(job));
}

bool SerialQueue::enqueue(std::chrono::steady_clock::duration delay, std::function<void()> job)
{
    return m_worker->enqueue(delay, std::move(job));
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_worker->threadID();
}

} // namespace kestio
