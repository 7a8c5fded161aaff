#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace kestio::test {

// Header-only: include it from test executables that link Qt Core and QCoro.

// Runs the event loop until `done` holds (true) or the time is up (false): for work that
// ends on other threads.
template<typename Done>
bool runUntil(Done done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs every job posted to the main thread, including the ones those jobs post, until
// nothing is left. Tests drive interleavings with it instead of timers.
inline void settle()
{
    for (int round = 0; round < 64; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

namespace detail {

template<typename T>
struct Waited
{
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, Waited<T> *waited)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            waited->value.emplace(true);
        } else {
            waited->value.emplace(co_await task);
        }
    } catch (...) {
        waited->error = std::current_exception();
    }
    waited->done = true;
}

} // namespace detail

// Runs the event loop until the task ends and gives its value or rethrows its failure.
// (QCoro::waitFor never returns when the task fails, and needs default-constructible
// results.)
template<typename T>
T wait(QCoro::Task<T> task)
{
    detail::Waited<T> waited;
    detail::runInto(std::move(task), &waited);
    while (!waited.done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (waited.error) {
        std::rethrow_exception(waited.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*waited.value);
    }
}

} // namespace kestio::test
