#include "KestioMedia/FramePipeline.h"

#include "KestioMedia/ThreadBudget.h"

#include <algorithm>
#include <any>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kestio {

namespace {

// The shared state of one run; m_mutex guards every field.
class Stages
{
public:
    Stages(std::int64_t count, int maxInFlight)
        : m_count(count)
        , m_maxInFlight(maxInFlight)
    {}

    // Fetch thread: waits for room, then publishes a source frame.
    bool waitForRoom(std::int64_t index)
    {
        std::unique_lock lock(m_mutex);
        m_roomMade.wait(lock, [&] { return m_failed || index - m_delivered < m_maxInFlight; });
        return !m_failed;
    }

    void fetched(std::int64_t index, std::any frame)
    {
        std::lock_guard lock(m_mutex);
        m_toCompose.emplace_back(index, std::move(frame));
        m_fetchedOne.notify_one();
    }

    void fetchEnded()
    {
        std::lock_guard lock(m_mutex);
        m_fetchEnded = true;
        m_fetchedOne.notify_all();
    }

    // Workers: the next frame to compose, or none when the run is over.
    std::optional<std::pair<std::int64_t, std::any>> nextToCompose()
    {
        std::unique_lock lock(m_mutex);
        m_fetchedOne.wait(lock, [&] { return m_failed || !m_toCompose.empty() || m_fetchEnded; });
        if (m_failed || m_toCompose.empty()) {
            return std::nullopt;
        }
        auto item = std::move(m_toCompose.front());
        m_toCompose.pop_front();
        return item;
    }

    void composed(std::int64_t index, std::any frame)
    {
        std::lock_guard lock(m_mutex);
        const bool next = index == m_delivered;
        m_done.emplace(index, std::move(frame));
        if (next) {
            m_composedNext.notify_one(); // only the frame due next wakes the caller
        }
    }

    // Caller: the next frame in order, or none after a failure or an early end of fetching.
    std::optional<std::any> nextToDeliver(const std::stop_token &stop)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_failed) {
                return std::nullopt;
            }
            auto it = m_done.find(m_delivered);
            if (it != m_done.end()) {
                std::any frame = std::move(it->second);
                m_done.erase(it);
                return frame;
            }
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            m_composedNext.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    void delivered()
    {
        std::lock_guard lock(m_mutex);
        ++m_delivered;
        m_roomMade.notify_one();
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(m_mutex);
        if (!m_error && error) {
            m_error = std::move(error);
        }
        m_failed = true;
        m_roomMade.notify_all();
        m_fetchedOne.notify_all();
        m_composedNext.notify_all();
    }

    std::exception_ptr error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    std::mutex m_mutex;
    // One condition per waiter, so a change wakes only the stage it concerns.
    std::condition_variable m_roomMade;     // the fetch thread
    std::condition_variable m_fetchedOne;   // the workers
    std::condition_variable m_composedNext; // the caller
    const std::int64_t m_count;
    const int m_maxInFlight;
    std::deque<std::pair<std::int64_t, std::any>> m_toCompose;
    std::map<std::int64_t, std::any> m_done;
    std::int64_t m_delivered = 0;
    bool m_fetchEnded = false;
    bool m_failed = false;
    std::exception_ptr m_error;
};

} // namespace

int FramePipeline::framesWithin(std::int64_t frameBytes, int workers)
{
    // Sixteen 1080p RGBA frames with their results: what a 1080p export of eight workers
    // held before, now the bound for every size.
    constexpr std::int64_t kBytesInFlight = std::int64_t{16} * 1920 * 1080 * 4 * 2;
    workers = std::max(workers, 1);
    const std::int64_t fit = kBytesInFlight / std::max<std::int64_t>(frameBytes, 1);
    return static_cast<int>(std::clamp<std::int64_t>(fit, 2, std::max(2 * workers, 2)));
}

bool FramePipeline::runErased(std::int64_t count,
                              const std::function<std::any(std::int64_t)> &fetch,
                              const std::function<std::any(std::int64_t, std::any)> &compose,
                              const std::function<void(std::int64_t, const std::any &)> &deliver,
                              const Options &options,
                              const std::stop_token &stop,
                              const Progress &progress)
{
    if (count <= 0) {
        return !stop.stop_requested();
    }
    const int workers =
        options.workers > 0 ? options.workers : std::min(ThreadBudget::availableCores(), 8);
    const int inFlight = options.maxInFlight > 0 ? options.maxInFlight : 2 * workers;
    Stages stages(count, inFlight);

    std::jthread fetcher([&] {
        try {
            for (std::int64_t i = 0; i < count; ++i) {
                if (stop.stop_requested() || !stages.waitForRoom(i)) {
                    break;
                }
                stages.fetched(i, fetch(i));
            }
        } catch (...) {
            stages.fail(std::current_exception());
        }
        stages.fetchEnded();
    });
    auto work = [&] {
        try {
            while (auto item = stages.nextToCompose()) {
                stages.composed(item->first, compose(item->first, std::move(item->second)));
            }
        } catch (...) {
            stages.fail(std::current_exception());
        }
    };
    std::vector<std::jthread> pool;
    std::mutex endedMutex;
    std::condition_variable workerEnded;
    int running = 0;
    if (options.startWorker) {
        for (int w = 0; w < workers; ++w) {
            {
                std::lock_guard lock(endedMutex);
                ++running;
            }
            try {
                options.startWorker([&] {
                    work();
                    std::lock_guard lock(endedMutex);
                    --running;
                    workerEnded.notify_all();
                });
            } catch (...) {
                std::lock_guard lock(endedMutex);
                --running;
                stages.fail(std::current_exception());
                break;
            }
        }
    } else {
        pool.reserve(static_cast<std::size_t>(workers));
        for (int w = 0; w < workers; ++w) {
            pool.emplace_back(work);
        }
    }

    std::int64_t done = 0;
    try {
        while (done < count) {
            std::optional<std::any> frame = stages.nextToDeliver(stop);
            if (!frame) {
                break;
            }
            deliver(done, *frame);
            ++done;
            stages.delivered();
            if (progress) {
                progress(done, count);
            }
            if (stop.stop_requested()) {
                break;
            }
        }
    } catch (...) {
        stages.fail(std::current_exception());
    }
    stages.fail(nullptr); // wakes every stage so the threads end
    fetcher.join();
    for (auto &thread : pool) {
        thread.join();
    }
    {
        std::unique_lock lock(endedMutex);
        workerEnded.wait(lock, [&] { return running == 0; });
    }
    if (auto error = stages.error()) {
        std::rethrow_exception(error);
    }
    return done == count;
}

} // namespace kestio
