/*
 * Writes an internal-failure message to standard error; fail_internal then ends the process at
 * once with INTERNAL_FAILURE_STATUS.
 */
#include "spice/internal_failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace spice {

void report_internal_failure(std::string_view message) noexcept {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    // _Exit runs no exit handlers, so stderr is flushed here first.
    std::fflush(stderr);
}

void fail_internal(std::string_view message) noexcept {
    report_internal_failure(message);
    std::_Exit(INTERNAL_FAILURE_STATUS);
}

}  // namespace spice
