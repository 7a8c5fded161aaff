#pragma once

#include <functional>

namespace kestio {

// Where an export's compose workers run: on threads of Qt's global thread pool, because
// Qt's raster engine spreads a large fill or image draw over that pool unless it already
// runs on one of its threads; workers outside it would each fan out to all cores and wait.
// Every worker gets a reserved pool thread, even beyond the pool's limit: a worker on a
// thread of its own would fan its drawing out into a pool that other workers, waiting for
// it, may fill (a deadlock seen with an export started from a pool thread), and a worker
// queued behind a busy pool would make the export wait. For
// FramePipeline::Options::startWorker; any thread.
std::function<void(std::function<void()>)> composeThreads();

} // namespace kestio
