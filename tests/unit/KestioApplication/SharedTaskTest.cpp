#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/SerialQueue.h>
#include <KestioApplication/SharedTask.h>
#include <KestioDomain/Failure.h>
#include <KestioTestSupport/EventLoop.h>

#include <QThread>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestio {
namespace {

using test::settle;

class TestFailure : public Failure
{
public:
    using Failure::Failure;
};

// Records what a coroutine saw: a value or the description of a failure.
struct Outcome
{
    bool done = false;
    int value = 0;
    std::string failure;
    bool cancelled = false;
};

QCoro::Task<void>
awaitInto(SharedTask<int> task, Outcome *outcome, std::vector<int> *order, int tag)
{
    try {
        outcome->value = co_await task;
    } catch (const CancellationError &) {
        outcome->cancelled = true;
    } catch (const Failure &failure) {
        outcome->failure = failure.description();
    }
    outcome->done = true;
    if (order != nullptr) {
        order->push_back(tag);
    }
}

TEST(SharedTaskTest, NewTaskDoesNotRunBeforeItsCreatorSuspends)
{
    std::vector<std::string> steps;
    auto creator = [&steps]() -> QCoro::Task<void> {
        SharedTask<void> task = spawnTask([&steps]() -> QCoro::Task<void> {
            steps.push_back("task runs");
            co_return;
        });
        steps.push_back("creator continues");
        co_await yieldToEventLoop();
        steps.push_back("creator resumed");
        co_await task;
        steps.push_back("creator saw the end");
    };
    test::wait(creator());
    const std::vector<std::string> expected{"creator continues",
                                            "task runs",
                                            "creator resumed",
                                            "creator saw the end"};
    EXPECT_EQ(steps, expected);
}

TEST(SharedTaskTest, EveryAwaiterGetsTheOneResultInOrder)
{
    TaskCompletion<int> gate;
    int runs = 0;
    SharedTask<int> task = spawnTask([&runs, gate]() -> QCoro::Task<int> {
        ++runs;
        co_return 2 * co_await gate.task();
    });
    std::vector<Outcome> outcomes(3);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        awaitInto(task, &outcomes[static_cast<std::size_t>(i)], &order, i);
    }
    settle();
    EXPECT_FALSE(task.isDone());
    gate.succeed(21);
    settle();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (const Outcome &outcome : outcomes) {
        EXPECT_TRUE(outcome.done);
        EXPECT_EQ(outcome.value, 42);
    }
    // A caller that comes after the end gets the same value at once.
    Outcome late;
    awaitInto(task, &late, nullptr, 0);
    EXPECT_TRUE(late.done);
    EXPECT_EQ(late.value, 42);
}

TEST(SharedTaskTest, FailureReachesEveryAwaiterWithItsType)
{
    SharedTask<int> task = spawnTask([]() -> QCoro::Task<int> {
        co_await yieldToEventLoop();
        throw TestFailure("the disk is full");
    });
    Outcome first;
    Outcome second;
    awaitInto(task, &first, nullptr, 0);
    awaitInto(task, &second, nullptr, 1);
    settle();
    EXPECT_EQ(first.failure, "the disk is full");
    EXPECT_EQ(second.failure, "the disk is full");
    Outcome late;
    awaitInto(task, &late, nullptr, 2);
    EXPECT_EQ(late.failure, "the disk is full");
}

TEST(SharedTaskTest, CompletionDecidesOnceAndIgnoresLaterOutcomes)
{
    TaskCompletion<int> completion;
    Outcome outcome;
    awaitInto(completion.task(), &outcome, nullptr, 0);
    completion.succeed(7);
    completion.fail(TestFailure("too late"));
    completion.succeed(8);
    settle();
    EXPECT_EQ(outcome.value, 7);
    EXPECT_EQ(outcome.failure, "");
}

TEST(SharedTaskTest, StopBeforeStartEndsWithCancellationWithoutRunning)
{
    bool ran = false;
    SharedTask<int> task = spawnTask([&ran]() -> QCoro::Task<int> {
        ran = true;
        co_return 1;
    });
    task.requestStop();
    Outcome outcome;
    awaitInto(task, &outcome, nullptr, 0);
    settle();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(outcome.cancelled);
}

TEST(SharedTaskTest, StopWhileWaitingIsSeenThroughTheToken)
{
    TaskCompletion<void> gate;
    std::vector<std::string> steps;
    SharedTask<int> task = spawnTask([gate, &steps](std::stop_token stop) -> QCoro::Task<int> {
        steps.push_back("started");
        co_await gate.task();
        throwIfStopRequested(stop);
        steps.push_back("went on");
        co_return 1;
    });
    Outcome outcome;
    awaitInto(task, &outcome, nullptr, 0);
    settle();
    task.requestStop();
    gate.succeed();
    settle();
    EXPECT_EQ(steps, (std::vector<std::string>{"started"}));
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.failure, "");
}

TEST(SharedTaskTest, CancellationIsNotAnyOtherFailure)
{
    const CancellationError cancelled;
    EXPECT_EQ(dynamic_cast<const TestFailure *>(static_cast<const Failure *>(&cancelled)), nullptr);
    EXPECT_FALSE(cancelled.description().empty());
}

TEST(SharedTaskTest, OperationRunsToItsEndWhenEveryHandleIsDropped)
{
    TaskCompletion<void> gate;
    std::weak_ptr<int> watched;
    bool finished = false;
    {
        auto owned = std::make_shared<int>(5);
        watched = owned;
        SharedTask<void> task = spawnTask([gate, owned, &finished]() -> QCoro::Task<void> {
            co_await gate.task();
            finished = *owned == 5;
        });
    }
    settle();
    EXPECT_FALSE(watched.expired()); // the factory keeps what it captured while running
    gate.succeed();
    settle();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(watched.expired());
}

TEST(SharedTaskTest, WeaklyHeldOwnerGoneMeanwhileIsNotTouched)
{
    struct Owner
    {
        int touched = 0;
    };
    auto owner = std::make_shared<Owner>();
    TaskCompletion<void> gate;
    bool sawOwnerGone = false;
    SharedTask<void> task =
        spawnTask([gate, weak = std::weak_ptr<Owner>(owner), &sawOwnerGone]() -> QCoro::Task<void> {
            co_await gate.task();
            if (const std::shared_ptr<Owner> alive = weak.lock()) {
                ++alive->touched;
            } else {
                sawOwnerGone = true;
            }
        });
    settle();
    owner.reset();
    gate.succeed();
    settle();
    EXPECT_TRUE(sawOwnerGone);
    EXPECT_TRUE(task.isDone());
}

TEST(OffMainThreadTest, ThreadPoolWorkRunsElsewhereAndResumesOnTheMainThread)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    auto hop = [mainThread]() -> QCoro::Task<std::pair<bool, bool>> {
        std::thread::id worker;
        const int value = co_await onThreadPool([&worker] {
            worker = std::this_thread::get_id();
            return 6 * 7;
        });
        const bool resumedOnMain = std::this_thread::get_id() == mainThread;
        co_return std::pair{value == 42 && worker != mainThread, resumedOnMain};
    };
    const auto [ranElsewhere, resumedOnMain] = test::wait(hop());
    EXPECT_TRUE(ranElsewhere);
    EXPECT_TRUE(resumedOnMain);
}

TEST(OffMainThreadTest, FailureOfTheWorkReachesTheAwaiter)
{
    auto hop = []() -> QCoro::Task<std::string> {
        try {
            co_await onThreadPool([] { throw TestFailure("worker failed"); });
        } catch (const TestFailure &failure) {
            co_return failure.description();
        }
        co_return std::string();
    };
    EXPECT_EQ(test::wait(hop()), "worker failed");
}

TEST(OffMainThreadTest, ResultArrivesAfterTheTaskHandleWasDropped)
{
    bool resumed = false;
    {
        SharedTask<void> task = spawnTask([&resumed]() -> QCoro::Task<void> {
            co_await onThreadPool([] { return 1; });
            resumed = true;
        });
    }
    for (int i = 0; i < 200 && !resumed; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }
    EXPECT_TRUE(resumed);
}

TEST(SerialQueueTest, JobsRunInPostOrderOnOneThread)
{
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    {
        SerialQueue queue("Kestio.test");
        for (int i = 0; i < 50; ++i) {
            queue.post([i, &seen, &threads] {
                seen.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        EXPECT_EQ(queue.run([&seen] { return seen.size(); }), 50u);
    }
    ASSERT_EQ(seen.size(), 50u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], static_cast<int>(i));
        EXPECT_EQ(threads[i], threads[0]);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(SerialQueueTest, RunGivesResultOrFailureAndRunsInlineOnTheQueue)
{
    SerialQueue queue("Kestio.test");
    EXPECT_EQ(queue.run([] { return std::string("state"); }), "state");
    EXPECT_THROW(queue.run([]() -> int { throw TestFailure("refused"); }), TestFailure);
    // A job that runs more work on its own queue does not deadlock.
    const int nested =
        queue.run([&queue] { return queue.run([&queue] { return queue.isCurrent() ? 3 : 0; }); });
    EXPECT_EQ(nested, 3);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, DelayedJobsRunAfterDueJobsAndUndueOnesAreDroppedAtTheEnd)
{
    std::vector<std::string> seen;
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> watched = owned;
    {
        SerialQueue queue("Kestio.test");
        queue.postDelayed(std::chrono::milliseconds(20), [&seen] { seen.push_back("soon"); });
        queue.post([&seen] { seen.push_back("now"); });
        queue.postDelayed(std::chrono::hours(1), [&seen, owned] { seen.push_back("never"); });
        owned.reset();
        // Wait until the short delay has certainly passed, on the queue itself.
        while (queue.run([&seen] { return seen.size(); }) < 2) {
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"now", "soon"}));
    EXPECT_TRUE(watched.expired());
}

TEST(SerialQueueTest, WorkHopsToTheQueueAndBack)
{
    SerialQueue queue("Kestio.test");
    const std::thread::id mainThread = std::this_thread::get_id();
    auto hop = [&queue, mainThread]() -> QCoro::Task<bool> {
        const bool onQueue = co_await onSerialQueue(queue, [&queue] { return queue.isCurrent(); });
        co_return onQueue &&std::this_thread::get_id() == mainThread;
    };
    EXPECT_TRUE(test::wait(hop()));
}

} // namespace
} // namespace kestio
