#include "KestioRendering/ComposeThreads.h"

#include <QThreadPool>

namespace kestio {

std::function<void(std::function<void()>)> composeThreads()
{
    return [](std::function<void()> work) {
        QThreadPool *pool = QThreadPool::globalInstance();
        // reserveThread() disregards the limit, so the worker starts at once on a pool thread.
        pool->reserveThread();
        pool->startOnReservedThread(std::move(work));
    };
}

} // namespace kestio
