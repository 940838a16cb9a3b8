#pragma once

// How the system ends on an internal failure: a broken invariant, never a problem in its
// input (those are diagnostics, error answers and error lines). Shared by the libraries and the
// program, so that every such end looks the same: the message on standard error, status 101.

#include <string_view>

namespace spice {

// The process exit status of an internal failure.
inline constexpr int INTERNAL_FAILURE_STATUS = 101;

// Writes `message` and a line feed to standard error as well as it can; a failure to write is
// ignored, since no stream is left to report it on. Safe on any thread; messages written from
// several threads at once may interleave.
void report_internal_failure(std::string_view message) noexcept;

// Reports `message` and ends the process at once with INTERNAL_FAILURE_STATUS. Other threads
// may still be running and static objects may be half built (a one-time initialisation may be
// the caller), so no destructor and no exit handler runs.
[[noreturn]] void fail_internal(std::string_view message) noexcept;

}  // namespace spice
