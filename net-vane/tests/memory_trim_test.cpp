#include "server/memory_trim.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>

#include "test_support/worker_pool.hpp"

namespace net_vane {
namespace {

using namespace std::chrono_literals;
using test_support::HeldWorkers;

std::chrono::steady_clock::time_point trim_deadline() { return std::chrono::steady_clock::now() + 10s; }

bool never_busy() { return false; }

// Lets every trim that waits on it go when the test leaves, however it leaves, so that a
// failing test ends instead of hanging in the trimmer's destructor.
struct ReleasedOnExit {
    std::counting_semaphore<>& semaphore;
    ~ReleasedOnExit() { semaphore.release(64); }
};

TEST(MemoryTrimmer, ABurstOfRequestsGivesOneTrim) {
    asio::thread_pool pool(2);
    std::atomic<int> trims{0};
    const auto count_trim = [&trims] { ++trims; };
    MemoryTrimmer trimmer(pool.get_executor(), 0ms, count_trim, never_busy);
    {
        // No task can start while the workers are held: only the last request's may run.
        const HeldWorkers held(pool, 2);
        for (int i = 0; i < 20; ++i) trimmer.request();
        EXPECT_TRUE(trimmer.has_pending());
    }
    ASSERT_TRUE(trimmer.wait_for_trims(1, trim_deadline()));
    ASSERT_TRUE(trimmer.wait_until_idle(trim_deadline()));
    EXPECT_EQ(trims, 1);

    trimmer.request();
    ASSERT_TRUE(trimmer.wait_for_trims(2, trim_deadline())) << "a later request gives a trim of its own";
    EXPECT_EQ(trims, 2);
}

TEST(MemoryTrimmer, WaitsWhileTheServerIsBusyAndTrimsOnceItIsQuiet) {
    asio::thread_pool pool(2);
    std::atomic<bool> busy{true};
    std::atomic<int> trims{0};
    const auto count_trim = [&trims] { ++trims; };
    const auto probe = [&busy] { return busy.load(); };
    MemoryTrimmer trimmer(pool.get_executor(), 1ms, count_trim, probe);
    trimmer.request();
    ASSERT_TRUE(trimmer.wait_for_postponements(3, trim_deadline()));
    EXPECT_EQ(trims, 0);
    EXPECT_TRUE(trimmer.has_pending()) << "a postponed trim still waits";
    busy = false;
    ASSERT_TRUE(trimmer.wait_for_trims(1, trim_deadline()));
    ASSERT_TRUE(trimmer.wait_until_idle(trim_deadline()));
    EXPECT_EQ(trims, 1);
}

TEST(MemoryTrimmer, TwoTrimsNeverOverlap) {
    asio::thread_pool pool(3);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::counting_semaphore<> entered{0};
    std::counting_semaphore<> go{0};
    MemoryTrimmer trimmer(
        pool.get_executor(), 1ms,
        [&] {
            if (inside.fetch_add(1) != 0) overlapped = true;
            entered.release();
            go.acquire();
            inside.fetch_sub(1);
        },
        never_busy);
    const ReleasedOnExit release_trims{go};
    trimmer.request();
    entered.acquire();
    // Asked for again while the first trim holds: the second one must wait for it.
    trimmer.request();
    ASSERT_TRUE(trimmer.wait_for_postponements(1, trim_deadline()));
    EXPECT_FALSE(overlapped);
    go.release(2);
    ASSERT_TRUE(trimmer.wait_for_trims(2, trim_deadline()));
    EXPECT_FALSE(overlapped);
}

TEST(MemoryTrimmer, DestroyingItWithATrimWaitingNeitherRunsTheTrimNorHoldsThePool) {
    asio::thread_pool pool(1);
    std::atomic<int> trims{0};
    {
        const auto count_trim = [&trims] { ++trims; };
        MemoryTrimmer trimmer(pool.get_executor(), 1h, count_trim, never_busy);
        trimmer.request();
    }
    // An hour: had the timer been left running, the pool would not drain in time.
    EXPECT_TRUE(test_support::joins_within(pool, 10s));
    EXPECT_EQ(trims, 0);
}

// The owner's trim and probe may use what dies with the owner: the destructor must not return
// while one runs. A broken destructor would return within the wait below.
TEST(MemoryTrimmer, DestroyingItWaitsForTheRunningTrim) {
    asio::thread_pool pool(2);
    std::counting_semaphore<> entered{0};
    std::counting_semaphore<> go{0};
    std::atomic<bool> trim_ended{false};
    auto trimmer = std::make_unique<MemoryTrimmer>(
        pool.get_executor(), 0ms,
        [&] {
            entered.release();
            go.acquire();
            trim_ended = true;
        },
        never_busy);
    trimmer->request();
    entered.acquire();
    std::binary_semaphore destroyed{0};
    std::thread destroyer([&] {
        trimmer.reset();
        destroyed.release();
    });
    const bool returned_early = destroyed.try_acquire_for(100ms);
    EXPECT_FALSE(returned_early) << "the destructor returned while the trim ran";
    go.release();
    if (!returned_early) destroyed.acquire();
    EXPECT_TRUE(trim_ended);
    destroyer.join();
    // Should the destructor have returned early, the trim still uses this frame's semaphores.
    EXPECT_TRUE(test_support::joins_within(pool, 10s));
}

}  // namespace
}  // namespace net_vane
