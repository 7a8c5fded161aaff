#include <KestioMedia/FramePipeline.h>
#include <KestioMedia/ThreadBudget.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>

namespace kestio {
namespace {

// Runs the test thread, and the threads it starts, on the first `count` CPUs it may use,
// as `taskset -c` does for a process; the old mask comes back afterwards.
class PinnedTo
{
public:
    explicit PinnedTo(int count)
    {
        CPU_ZERO(&m_old);
        sched_getaffinity(0, sizeof m_old, &m_old);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_old)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        }
        m_pinned = taken == count && sched_setaffinity(0, sizeof pinned, &pinned) == 0;
    }
    ~PinnedTo() { sched_setaffinity(0, sizeof m_old, &m_old); }
    PinnedTo(const PinnedTo &) = delete;
    PinnedTo &operator=(const PinnedTo &) = delete;

    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_old;
    bool m_pinned = false;
};

TEST(ThreadBudget, SplitsTheCoresBetweenStages)
{
    struct Case
    {
        int cores;
        int decoder;
        int workers;
        int encoder;
    };
    const std::vector<Case> cases = {
        {0, 1, 1, 1},
        {1, 1, 1, 1},
        {2, 1, 1, 2},
        {4, 1, 2, 3},
        {8, 2, 3, 7},
        {15, 2, 6, 12},
        {64, 2, 8, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cores);
        const ThreadBudget b = ThreadBudget::forCores(c.cores);
        EXPECT_EQ(b.cores, std::max(c.cores, 1));
        EXPECT_EQ(b.decoderThreads, c.decoder);
        EXPECT_EQ(b.composeWorkers, c.workers);
        EXPECT_EQ(b.encoderThreads, c.encoder);
        // The encoder never gets more than the cores, nor the workers more than half.
        EXPECT_LE(b.encoderThreads, b.cores);
        EXPECT_LE(b.composeWorkers, std::max(b.cores / 2, 1));
    }
}

TEST(ThreadBudget, GivesLargerSourcesMoreDecoderThreadsWithinAThirdOfTheCores)
{
    struct Case
    {
        int cores;
        int width;
        int height;
        int threads;
    };
    for (const Case c : {Case{15, 1920, 1080, 2},
                         Case{15, 1366, 768, 2},
                         Case{15, 2560, 1440, 4},
                         Case{15, 3840, 2160, 5},
                         Case{64, 3840, 2160, 8},
                         Case{4, 3840, 2160, 1},
                         Case{1, 7680, 4320, 1},
                         Case{15, 0, 0, 2}}) {
        SCOPED_TRACE(std::to_string(c.cores) + " cores, " + std::to_string(c.width) + "x"
                     + std::to_string(c.height));
        EXPECT_EQ(ThreadBudget::forCores(c.cores).decoderThreadsFor(c.width, c.height), c.threads);
    }
}

// How many threads a pipeline with default options draws on.
int composingThreads()
{
    std::mutex mutex;
    std::set<std::thread::id> seen;
    FramePipeline::run(
        64,
        [](std::int64_t) { return VideoFrame::allocate(2, 2, PixelLayout::Bgra); },
        [&](std::int64_t, VideoFrame f) {
            {
                std::lock_guard lock(mutex);
                seen.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return f;
        },
        [](std::int64_t, const VideoFrame &) {},
        {},
        {});
    return static_cast<int>(seen.size());
}

TEST(ThreadBudget, SizesItselfFromTheCpuAffinity)
{
    struct Case
    {
        int cores;
        int workers;
        int encoder;
    };
    for (const Case c : {Case{1, 1, 1}, Case{4, 2, 3}}) {
        SCOPED_TRACE(c.cores);
        PinnedTo pin(c.cores);
        if (!pin.pinned()) {
            GTEST_SKIP() << "fewer than " << c.cores << " CPUs to pin to";
        }
        EXPECT_EQ(ThreadBudget::availableCores(), c.cores);
        const ThreadBudget b = ThreadBudget::forThisProcess();
        EXPECT_EQ(b.cores, c.cores);
        EXPECT_EQ(b.composeWorkers, c.workers);
        EXPECT_EQ(b.encoderThreads, c.encoder);
        EXPECT_EQ(b.decoderThreads, 1);
        EXPECT_LE(composingThreads(), c.cores);
    }
}

TEST(FramePipeline, HoldsFewerLargeFramesInFlight)
{
    const std::int64_t hd = std::int64_t{1920} * 1080 * 4 * 2;
    EXPECT_EQ(FramePipeline::framesWithin(hd, 6), 12);
    EXPECT_EQ(FramePipeline::framesWithin(hd, 8), 16);
    EXPECT_EQ(FramePipeline::framesWithin(4 * hd, 6), 4); // 4K: a quarter as many
    EXPECT_EQ(FramePipeline::framesWithin(64 * hd, 6), 2);
    EXPECT_EQ(FramePipeline::framesWithin(1, 1), 2);
}

} // namespace
} // namespace kestio

namespace kestio {
namespace {

TEST(FramePipeline, RunsWorkersWhereTheCallerStartsThemAndWaitsForThem)
{
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    FramePipeline::Options options{3, 6, {}};
    options.startWorker = [&](std::function<void()> work) {
        ++started;
        // A late start, on a thread the pipeline does not own.
        std::thread([&ended, work = std::move(work)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            work();
            ++ended;
        }).detach();
    };
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        started = 0;
        ended = 0;
        std::vector<std::int64_t> delivered;
        auto run = [&] {
            return FramePipeline::run(
                40,
                [](std::int64_t) { return VideoFrame::allocate(2, 2, PixelLayout::Bgra); },
                [&](std::int64_t k, VideoFrame f) {
                    if (failing && k == 7) {
                        throw std::runtime_error("compose failed");
                    }
                    return f;
                },
                [&](std::int64_t k, const VideoFrame &) { delivered.push_back(k); },
                options,
                {});
        };
        if (failing) {
            EXPECT_THROW(run(), std::runtime_error);
        } else {
            EXPECT_TRUE(run());
            EXPECT_EQ(delivered.size(), 40U);
        }
        EXPECT_EQ(started.load(), 3);
        // Every worker's loop has returned before run() did.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ended.load(), 3);
    }
}

} // namespace
} // namespace kestio
