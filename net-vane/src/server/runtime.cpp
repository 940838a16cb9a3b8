/*
 * Sizes the worker pool to the processor count, never below one, and stops it on destruction.
 */
#include "server/runtime.hpp"

#include <algorithm>
#include <thread>

namespace net_vane {

Runtime::Runtime() : pool_(std::max(1U, std::thread::hardware_concurrency())) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
    pool_.stop();
    pool_.join();
}

}  // namespace net_vane
