#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kestio {

namespace detail {
class SerialQueueWorker;
}

// One worker thread that runs jobs one at a time, in the order they were posted (delayed
// jobs once they are due, in due order). The state a queue owns is touched only by its
// jobs. Jobs must not wait for the main thread. Created and destroyed on one thread
// (usually the main thread); post and run may be called from any thread.
//
// Destruction waits for the job in progress and for the jobs already due, then drops
// delayed jobs that are not yet due and ends the thread.
class SerialQueue
{
public:
    explicit SerialQueue(std::string name);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const std::string &name() const { return m_name; }

    // Jobs catch their own failures; a failure that escapes one is dropped.
    void post(std::function<void()> job);
    void postDelayed(std::chrono::steady_clock::duration delay, std::function<void()> job);

    // Runs the work on the queue and waits for it, giving its result or rethrowing its
    // failure. Called on the queue itself it runs at once.
    template<typename F>
    std::invoke_result_t<F &> run(F work)
    {
        if (isCurrent()) {
            return work();
        }
        std::packaged_task<std::invoke_result_t<F &>()> task(std::move(work));
        auto result = task.get_future();
        if (!enqueue(std::chrono::steady_clock::duration::zero(), [&task] { task(); })) {
            throw std::logic_error("serial queue " + m_name + " has stopped");
        }
        return result.get();
    }

    // True on this queue's thread.
    bool isCurrent() const;

private:
    bool enqueue(std::chrono::steady_clock::duration delay, std::function<void()> job);

    std::string m_name;
    std::unique_ptr<detail::SerialQueueWorker> m_worker;
};

} // namespace kestio
