#include "server/task_handle.hpp"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace net_vane {
namespace {

using namespace std::chrono_literals;

bool wait_until_finished(const TaskHandle& handle) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!handle.is_finished()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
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
    ASSERT_TRUE(wait_until_finished(handle));
    EXPECT_TRUE(ran);
    EXPECT_GE(slept, 50ms);
    handle.abort();  // no effect once finished
    EXPECT_TRUE(handle.is_finished());
    pool.join();
}

TEST(TaskHandle, AbortWhileSleepingNeverRunsTheBodyAndReleasesItsCaptures) {
    asio::thread_pool pool(1);
    std::atomic<bool> ran{false};
    auto kept = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = kept;
    const TaskHandle handle = TaskHandle::spawn_after(
        pool.get_executor(), 10s, [&ran, kept = std::move(kept)](const TaskControl&) { ran = true; });
    std::this_thread::sleep_for(20ms);
    handle.abort();
    ASSERT_TRUE(wait_until_finished(handle));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
    pool.join();
}

TEST(TaskHandle, AbortBeforeTheFirstRunNeverRunsTheBody) {
    asio::thread_pool pool(1);
    // Keep the only worker busy so the new task cannot start before the abort.
    std::atomic<bool> release{false};
    asio::post(pool, [&] {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    std::atomic<bool> ran{false};
    const TaskHandle handle =
        TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl&) { ran = true; });
    handle.abort();
    release = true;
    ASSERT_TRUE(wait_until_finished(handle));
    EXPECT_FALSE(ran);
    pool.join();
}

TEST(TaskHandle, AbortWhileRunningIsSeenByTheBody) {
    asio::thread_pool pool(1);
    std::atomic<bool> entered{false};
    std::atomic<bool> saw_stop{false};
    const TaskHandle handle = TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl& control) {
        entered = true;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!control.stop_requested() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        saw_stop = control.stop_requested();
    });
    while (!entered) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(handle.is_finished());
    handle.abort();
    ASSERT_TRUE(wait_until_finished(handle));
    EXPECT_TRUE(saw_stop);
    pool.join();
}

TEST(TaskHandle, AThrowingBodyEndsOnlyItsOwnTask) {
    asio::thread_pool pool(1);
    const TaskHandle failing =
        TaskHandle::spawn_after(pool.get_executor(), 0ms, [](const TaskControl&) { throw std::logic_error("broken"); });
    ASSERT_TRUE(wait_until_finished(failing));
    std::atomic<bool> ran{false};
    const TaskHandle next = TaskHandle::spawn_after(pool.get_executor(), 0ms, [&](const TaskControl&) { ran = true; });
    ASSERT_TRUE(wait_until_finished(next));
    EXPECT_TRUE(ran);
    pool.join();
}

TEST(TaskHandle, SleepingTasksHoldNoWorker) {
    // One worker, many sleepers: a short task started after them still runs on time.
    asio::thread_pool pool(1);
    std::vector<TaskHandle> sleepers;
    for (int i = 0; i < 100; ++i) {
        sleepers.push_back(TaskHandle::spawn_after(pool.get_executor(), 10s, [](const TaskControl&) {}));
    }
    std::atomic<bool> ran{false};
    const TaskHandle quick = TaskHandle::spawn_after(pool.get_executor(), 1ms, [&](const TaskControl&) { ran = true; });
    ASSERT_TRUE(wait_until_finished(quick));
    EXPECT_TRUE(ran);
    for (const auto& sleeper : sleepers) sleeper.abort();
    for (const auto& sleeper : sleepers) EXPECT_TRUE(wait_until_finished(sleeper));
    pool.join();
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
