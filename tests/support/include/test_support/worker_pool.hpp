#pragma once

// Control over a test's own worker pool: hold its workers so that no task spawned meanwhile can
// start, and join it with a limit instead of hanging when a timer was left running.

#include <chrono>
#include <cstddef>
#include <memory>
#include <semaphore>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace net_vane::test_support {

// Occupies `workers` workers of the pool (all of them, for a pool of that size) from the
// constructor until release() or the end of its life.
class HeldWorkers {
public:
    HeldWorkers(asio::thread_pool& pool, std::ptrdiff_t workers)
        : workers_(workers), gates_(std::make_shared<Gates>()) {
        for (std::ptrdiff_t i = 0; i < workers; ++i) {
            // The gates stay alive for a worker that is still leaving acquire() when this has gone.
            asio::post(pool, [gates = gates_] {
                gates->entered.release();
                gates->released.acquire();
            });
        }
        for (std::ptrdiff_t i = 0; i < workers; ++i) gates_->entered.acquire();
    }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;
    ~HeldWorkers() { release(); }

    void release() {
        if (held_) gates_->released.release(workers_);
        held_ = false;
    }

private:
    struct Gates {
        std::counting_semaphore<> entered{0};
        std::counting_semaphore<> released{0};
    };

    std::ptrdiff_t workers_;
    bool held_ = true;
    std::shared_ptr<Gates> gates_;
};

// Joins the pool; when that takes longer than `limit`, stops it so that the test ends, and
// answers false.
inline bool joins_within(asio::thread_pool& pool, std::chrono::steady_clock::duration limit) {
    std::binary_semaphore joined{0};
    std::thread joiner([&] {
        pool.join();
        joined.release();
    });
    const bool in_time = joined.try_acquire_for(limit);
    if (!in_time) pool.stop();
    joiner.join();
    return in_time;
}

}  // namespace net_vane::test_support
