#pragma once

#include <KestioApplication/MainThread.h>
#include <KestioApplication/SharedTask.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace kestio::test {

// One asynchronous step of a fake. Open, a call completes in a later turn of the event
// loop; held, calls wait until the test releases the gate. A failure set by the test is
// thrown by every call that passes afterwards. Main thread only; header-only so any test
// executable can use it.
class FakeGate
{
public:
    void hold()
    {
        if (!m_held) {
            m_held = true;
            m_release = TaskCompletion<void>();
        }
    }
    // Lets waiting and later calls through.
    void release()
    {
        m_held = false;
        m_release.succeed();
    }
    void failWith(std::exception_ptr failure) { m_failure = std::move(failure); }
    template<typename E>
    void failWith(E failure)
    {
        m_failure = std::make_exception_ptr(std::move(failure));
    }
    void succeedAgain() { m_failure = nullptr; }

    int calls() const { return m_calls; }
    int waiting() const { return m_waiting; }

    QCoro::Task<void> pass()
    {
        ++m_calls;
        if (m_held) {
            ++m_waiting;
            const SharedTask<void> released = m_release.task();
            co_await released;
            --m_waiting;
        } else {
            co_await yieldToEventLoop();
        }
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    bool m_held = false;
    TaskCompletion<void> m_release;
    std::exception_ptr m_failure;
    int m_calls = 0;
    int m_waiting = 0;
};

} // namespace kestio::test
