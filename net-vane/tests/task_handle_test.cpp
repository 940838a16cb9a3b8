#include "server/task_handle.hpp"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

#include "test_support/worker_pool.hpp"

namespace net_vane {
namespace {

using namespace std::chrono_literals;

// Waits until the pool has run out of work: every task's timer has fired or been cancelled and
// its body has run or been dropped, so every handle must say finished.
bool drains_within(asio::thread_pool& pool) { return test_support::joins_within(pool, 10s); }

// Runs on the pool's only worker after everything posted before it, so a task spawned before
// has armed its timer by the time this returns. The worker shares the semaphore: it may still be
// inside release() when the wait here has ended and this frame is gone.
void wait_for_the_worker(asio::thread_pool& pool) {
    const auto reached = std::make_shared<std::binary_semaphore>(0);
    asio::post(pool, [reached] { reached->release(); });
    reached->acquire();
}

TEST(TaskHandle, RunsTheBodyAfterTheDelayAndThenReportsFinished) {
    asio::thread_pool pool(2);
    std::atomic<bool> ran{false};
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration slept{};
    const TaskHandle handle = TaskHandle::spawn_after(pool.get_executor(), 50ms, [&](const TaskControl& control) {
        slept = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(control.stop_requested());
        ran = true;
    });
    EXPECT_FALSE(handle.is_finished());
    ASSERT_TRUE(drains_within(pool));
    EXPECT_TRUE(handle.is_finished());
    EXPECT_TRUE(ran);
    EXPECT_GE(slept, 50ms);
    handle.abort();  // no effect once finished
    EXPECT_TRUE(handle.is_finished());
}

TEST(TaskHandle, AbortWhileSleepingNeverRunsTheBodyAndReleasesItsCaptures) {
    asio::thread_pool pool(1);
    std::atomic<bool> ran{false};
    auto kept = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = kept;
    // An hour: if the abort left the timer running, the pool would not drain in time.
    const TaskHandle handle = TaskHandle::spawn_after(
        pool.get_executor(), 1h, [&ran, kept = std::move(kept)](const TaskControl&) { ran = true; });
    wait_for_the_worker(pool);
    EXPECT_FALSE(handle.is_finished());
    handle.abort();
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(drains_within(pool));
    EXPECT_TRUE(handle.is_finished());
    EXPECT_FALSE(ran);
}

TEST(TaskHandle, AbortBeforeTheFirstRunNeverRunsTheBody) {
    asio::thread_pool pool(1);
    // Keep the only worker busy so the new task cannot start before the abort.
    std::binary_semaphore release{0};
    asio::post(pool, [&] { release.acquire(); });
    std::atomic<bool> ran{false};
    const TaskHandle handle =
        TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl&) { ran = true; });
    handle.abort();
    release.release();
    ASSERT_TRUE(drains_within(pool));
    EXPECT_TRUE(handle.is_finished());
    EXPECT_FALSE(ran);
}

TEST(TaskHandle, AbortWhileRunningIsSeenByTheBody) {
    asio::thread_pool pool(1);
    std::binary_semaphore entered{0};
    std::binary_semaphore aborted{0};
    std::atomic<bool> saw_stop{false};
    const TaskHandle handle = TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl& control) {
        entered.release();
        aborted.acquire();
        saw_stop = control.stop_requested();
    });
    entered.acquire();
    EXPECT_FALSE(handle.is_finished());
    handle.abort();
    aborted.release();
    ASSERT_TRUE(drains_within(pool));
    EXPECT_TRUE(handle.is_finished());
    EXPECT_TRUE(saw_stop);
}

TEST(TaskHandle, AThrowingBodyEndsOnlyItsOwnTask) {
    asio::thread_pool pool(1);
    std::binary_semaphore thrown{0};
    const TaskHandle failing = TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl&) {
        thrown.release();
        throw std::logic_error("broken");
    });
    thrown.acquire();
    // Spawned after the throw, on the same and only worker.
    std::atomic<bool> ran{false};
    const TaskHandle next = TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl&) { ran = true; });
    ASSERT_TRUE(drains_within(pool));
    EXPECT_TRUE(failing.is_finished());
    EXPECT_TRUE(next.is_finished());
    EXPECT_TRUE(ran);
}

TEST(TaskHandle, SleepingTasksHoldNoWorker) {
    // One worker, many sleepers: a short task started after them still runs.
    asio::thread_pool pool(1);
    std::vector<TaskHandle> sleepers;
    for (int i = 0; i < 100; ++i) {
        sleepers.push_back(TaskHandle::spawn_after(pool.get_executor(), 1h, [](const TaskControl&) {}));
    }
    std::binary_semaphore ran{0};
    const TaskHandle quick =
        TaskHandle::spawn_after(pool.get_executor(), 1ms, [&](const TaskControl&) { ran.release(); });
    EXPECT_TRUE(ran.try_acquire_for(10s));
    for (const auto& sleeper : sleepers) EXPECT_FALSE(sleeper.is_finished());
    for (const auto& sleeper : sleepers) sleeper.abort();
    ASSERT_TRUE(drains_within(pool));
    EXPECT_TRUE(quick.is_finished());
    for (const auto& sleeper : sleepers) EXPECT_TRUE(sleeper.is_finished());
}

TEST(TaskHandle, ADroppedHandleLeavesTheTaskRunning) {
    asio::thread_pool pool(1);
    std::atomic<bool> ran{false};
    {
        (void)TaskHandle::spawn_after(pool.get_executor(), 5ms, [&](const TaskControl&) { ran = true; });
    }
    pool.join();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace net_vane
