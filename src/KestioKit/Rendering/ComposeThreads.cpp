#include "KestioRendering/ComposeThreads.h"

#include <QThreadPool>

#include <thread>

namespace kestio {

std::function<void(std::function<void()>)> composeThreads()
{
    return [](std::function<void()> work) {
        if (!QThreadPool::globalInstance()->tryStart(work)) {
            std::thread(std::move(work)).detach(); // the pipeline waits for its end
        }
    };
}

} // namespace kestio
