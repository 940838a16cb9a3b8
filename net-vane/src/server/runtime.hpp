#pragma once

// The asynchronous runtime: a pool of worker threads (one per processor) with timers, on which
// the server's background tasks run while the serving loop keeps the main thread.

#include <asio/thread_pool.hpp>

namespace net_vane {

class Runtime {
public:
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    [[nodiscard]] asio::thread_pool& pool() noexcept { return pool_; }
    // Stops accepting work, lets running work finish and joins the workers.
    void shutdown();

private:
    asio::thread_pool pool_;
};

}  // namespace net_vane
