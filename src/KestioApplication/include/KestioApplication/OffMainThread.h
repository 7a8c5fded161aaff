#pragma once

#include <KestioApplication/MainThread.h>
#include <KestioApplication/SerialQueue.h>

#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestio {

namespace detail {

// Starts a job on the pool. The job is handed over through a guarded queue of Kestio's own
// rather than inside Qt's, so what the main thread wrote before is visibly ordered before
// the job runs (thread sanitizers see the lock).
void startOnThreadPool(QThreadPool *pool, std::function<void()> job);

// Runs work elsewhere while the awaiting main-thread coroutine is suspended, then resumes
// it on the main thread with the work's result or failure. The awaiter lives in the
// suspended coroutine's frame, which stays alive until that resumption.
template<typename Work, typename Submit>
class OffMainThreadAwaiter
{
public:
    using Result = std::invoke_result_t<Work &>;

    OffMainThreadAwaiter(Work work, Submit submit)
        : m_work(std::move(work))
        , m_submit(std::move(submit))
    {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_submit([this, awaiting] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    m_work();
                } else {
                    m_result.emplace(m_work());
                }
            } catch (...) {
                m_error = std::current_exception();
            }
            postToMainThread([awaiting] { awaiting.resume(); });
        });
    }

    Result await_resume()
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*m_result);
        }
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;

    Work m_work;
    Submit m_submit;
    std::optional<Stored> m_result;
    std::exception_ptr m_error;
};

} // namespace detail

// `co_await onThreadPool(work)`: runs work on a pool thread, resumes on the main thread.
template<typename Work>
auto onThreadPool(Work work, QThreadPool *pool = QThreadPool::globalInstance())
{
    auto submit = [pool](std::function<void()> job) {
        detail::startOnThreadPool(pool, std::move(job));
    };
    return detail::OffMainThreadAwaiter<Work, decltype(submit)>(std::move(work), submit);
}

// `co_await onSerialQueue(queue, work)`: runs work as a job of the queue, resumes on the
// main thread. The queue must outlive the wait.
template<typename Work>
auto onSerialQueue(SerialQueue &queue, Work work)
{
    auto submit = [&queue](std::function<void()> job) {
        queue.post(std::move(job));
    };
    return detail::OffMainThreadAwaiter<Work, decltype(submit)>(std::move(work), submit);
}

} // namespace kestio
