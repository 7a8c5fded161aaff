#pragma once

#include <functional>

namespace kestio {

// Where an export's compose workers run: on threads of Qt's global thread pool, because
// Qt's raster engine spreads a large fill or image draw over that pool unless it already
// runs on one of its threads; workers outside it would each fan out to all cores and wait.
// A worker the pool cannot take now gets a thread of its own, so an export never waits
// for a busy pool. For FramePipeline::Options::startWorker; any thread.
std::function<void(std::function<void()>)> composeThreads();

} // namespace kestio
