#pragma once

#include <KestioApplication/CancellationError.h>
#include <KestioApplication/MainThread.h>

#include <QCoro/QCoroTask>

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kestio {

namespace detail {

struct NoValue
{};

template<typename T>
using StoredValue = std::conditional_t<std::is_void_v<T>, NoValue, T>;

// The one outcome of a shared task and the coroutines waiting for it. Main thread only.
template<typename T>
class SharedTaskState
{
public:
    bool isDone() const { return m_outcome.index() != 0; }

    // The first outcome wins; later ones are ignored.
    void succeed(StoredValue<T> value)
    {
        if (!isDone()) {
            m_outcome.template emplace<1>(std::move(value));
            wake();
        }
    }
    void fail(std::exception_ptr error)
    {
        if (!isDone()) {
            m_outcome.template emplace<2>(std::move(error));
            wake();
        }
    }

    void addWaiter(std::coroutine_handle<> waiter) { m_waiters.push_back(waiter); }

    // Every awaiter gets its own copy of the value, or the same failure.
    T result() const
    {
        if (m_outcome.index() == 2) {
            std::rethrow_exception(std::get<2>(m_outcome));
        }
        if constexpr (!std::is_void_v<T>) {
            return std::get<1>(m_outcome);
        }
    }

    std::stop_source &stopSource() { return m_stop; }

private:
    void wake()
    {
        // Waiters resume in later turns of the loop, in the order they began to wait, so
        // whatever completes the task finishes its own step first.
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(m_waiters);
        for (std::coroutine_handle<> waiter : waiters) {
            postToMainThread([waiter] { waiter.resume(); });
        }
    }

    std::variant<std::monostate, StoredValue<T>, std::exception_ptr> m_outcome;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::stop_source m_stop;
};

} // namespace detail

// A handle of one asynchronous main-thread operation that any number of callers may
// await; each receives a copy of the one result or the same failure. Copies of the
// handle refer to the same operation (equality is identity). Dropping every handle
// neither cancels nor destroys a running operation: it runs to its end.
template<typename T = void>
class SharedTask
{
public:
    using value_type = T;

    SharedTask() = default;
    explicit SharedTask(std::shared_ptr<detail::SharedTaskState<T>> state)
        : m_state(std::move(state))
    {}

    bool isValid() const { return m_state != nullptr; }
    bool isDone() const { return m_state && m_state->isDone(); }

    // Asks the operation to stop; it sees this through its std::stop_token and ends with
    // CancellationError when it honours it. An operation not yet started never starts.
    void requestStop() const
    {
        if (m_state) {
            m_state->stopSource().request_stop();
        }
    }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<detail::SharedTaskState<T>> state;

            bool await_ready() const { return state->isDone(); }
            void await_suspend(std::coroutine_handle<> awaiting) { state->addWaiter(awaiting); }
            T await_resume() const { return state->result(); }
        };
        Q_ASSERT(m_state);
        return Awaiter{m_state};
    }

    friend bool operator==(const SharedTask &, const SharedTask &) = default;

private:
    std::shared_ptr<detail::SharedTaskState<T>> m_state;
};

// The producing side of a SharedTask for results that arrive from outside a coroutine
// (a callback, a fake in a test). The first succeed or fail decides; the rest are
// ignored. Main thread only.
template<typename T = void>
class TaskCompletion
{
public:
    TaskCompletion()
        : m_state(std::make_shared<detail::SharedTaskState<T>>())
    {}

    SharedTask<T> task() const { return SharedTask<T>(m_state); }
    bool isDone() const { return m_state->isDone(); }

    template<typename U = T>
    requires(!std::is_void_v<U>) void succeed(U value) const { m_state->succeed(std::move(value)); }
    void succeed() const requires std::is_void_v<T> { m_state->succeed(detail::NoValue{}); }
    void fail(std::exception_ptr error) const { m_state->fail(std::move(error)); }
    template<typename E>
    void fail(E error) const
    {
        m_state->fail(std::make_exception_ptr(std::move(error)));
    }

private:
    std::shared_ptr<detail::SharedTaskState<T>> m_state;
};

namespace detail {

template<typename Factory>
auto invokeFactory(Factory &factory, const std::stop_token &token)
{
    if constexpr (std::is_invocable_v<Factory &, std::stop_token>) {
        return std::invoke(factory, token);
    } else {
        return std::invoke(factory);
    }
}

template<typename Factory>
using FactoryTask = decltype(invokeFactory(std::declval<Factory &>(), std::stop_token()));

template<typename T, typename Factory>
QCoro::Task<void> driveSharedTask(std::shared_ptr<SharedTaskState<T>> state,
                                  std::shared_ptr<Factory> factory)
{
    std::optional<StoredValue<T>> value;
    std::exception_ptr error;
    try {
        const std::stop_token token = state->stopSource().get_token();
        throwIfStopRequested(token);
        if constexpr (std::is_void_v<T>) {
            co_await invokeFactory(*factory, token);
            value.emplace();
        } else {
            value.emplace(co_await invokeFactory(*factory, token));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        state->fail(error);
    } else {
        state->succeed(std::move(*value));
    }
}

} // namespace detail

// Starts a main-thread operation as a SharedTask. The factory (callable with no
// arguments or with a std::stop_token) returns a QCoro::Task; it is called in a later
// turn of the event loop, so the new operation never runs before its creator suspends.
// The factory, and whatever it captures, lives until the operation ends.
template<typename Factory>
auto spawnTask(Factory factory)
{
    using Task = detail::FactoryTask<Factory>;
    using T = typename Task::value_type;
    auto state = std::make_shared<detail::SharedTaskState<T>>();
    auto shared = std::make_shared<Factory>(std::move(factory));
    postToMainThread([state, shared] { detail::driveSharedTask<T>(state, shared); });
    return SharedTask<T>(state);
}

} // namespace kestio
