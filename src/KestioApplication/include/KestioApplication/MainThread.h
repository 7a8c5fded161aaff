#pragma once

#include <coroutine>
#include <functional>

namespace kestio {

// Hands a job to the main thread's event loop; callable from any thread. The job runs
// in a later turn of the loop, never inside this call. Jobs posted after the
// application object is gone are dropped.
void postToMainThread(std::function<void()> job);

bool isMainThread();

// An awaitable that suspends the awaiting main-thread coroutine and resumes it in a
// later turn of the event loop, after everything posted before it.
class YieldToEventLoop
{
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const
    {
        postToMainThread([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
};

inline YieldToEventLoop yieldToEventLoop()
{
    return {};
}

} // namespace kestio
