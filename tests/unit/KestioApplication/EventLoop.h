#pragma once

#include <QCoreApplication>
#include <QEventLoop>

namespace kestio::test {

// Runs every job posted to the main thread, including the ones those jobs post, until
// nothing is left. Tests drive interleavings with it instead of timers.
inline void settle()
{
    for (int round = 0; round < 64; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace kestio::test
