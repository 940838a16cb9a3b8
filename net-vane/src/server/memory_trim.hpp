#pragma once

// Gives freed memory back to the system once the server is quiet. The allocator keeps what an
// analysis or a closed document freed, so a server that runs for days in an editor would stay
// as large as its largest moment; a trim returns the free pages.
//
// A trim is asked for after something large was freed, and runs one delay after the last
// request: a burst of requests gives one trim. While the server is busy (the owner's probe says
// so) or a trim is still running, the waiting trim sleeps one more delay and looks again, so two
// trims never overlap and a trim, which holds the allocator for its whole run, does not slow
// work in progress. Trims run on the runtime's workers; a waiting trim holds no worker.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include <asio/thread_pool.hpp>

namespace net_vane {

// How long the server waits after the last request before it trims.
inline constexpr std::chrono::milliseconds TRIM_DELAY{250};

// Returns the allocator's free pages to the system: glibc's malloc_trim; nothing elsewhere.
void release_free_memory();

class MemoryTrimmer {
public:
    using Trim = std::function<void()>;
    // True while the server is busy. Called on a worker, with no lock of the trimmer held.
    using BusyProbe = std::function<bool()>;

    // `trim` and `busy` are called only while the trimmer exists: the destructor waits for a
    // call in progress.
    MemoryTrimmer(asio::thread_pool::executor_type executor, std::chrono::steady_clock::duration delay, Trim trim,
                  BusyProbe busy);
    MemoryTrimmer(const MemoryTrimmer&) = delete;
    MemoryTrimmer& operator=(const MemoryTrimmer&) = delete;
    // Drops the waiting trim and waits for a running one to end; no trim starts afterwards.
    ~MemoryTrimmer();

    // Asks for a trim one delay from now; a waiting trim is put back to then.
    void request();
    // Drops the waiting trim, if any; a running one goes on.
    void cancel();

    [[nodiscard]] bool has_pending() const;
    // For tests, which must not guess at delays with sleeps. Each waits until at least `count`
    // trims have run, or until the waiting trim has found the server busy (or a trim running)
    // and put itself back at least `count` times, or until no trim is waiting or running; false
    // when the deadline passes first.
    bool wait_for_trims(std::size_t count, std::chrono::steady_clock::time_point deadline) const;
    bool wait_for_postponements(std::size_t count, std::chrono::steady_clock::time_point deadline) const;
    bool wait_until_idle(std::chrono::steady_clock::time_point deadline) const;

private:
    struct Core;

    std::shared_ptr<Core> core_;
};

}  // namespace net_vane
