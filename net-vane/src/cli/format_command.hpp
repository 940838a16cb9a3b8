#pragma once

// The `format` subcommand: formats the named netlist files and prints the result, reports the
// files that would change (`check`) or rewrites them (`write`).

#include <filesystem>
#include <vector>

#include "cli/console.hpp"

namespace net_vane {

// Returns the exit status: 1 after an error or when `check` finds a file that would change,
// else 0. Stops at the first file that cannot be read or written. Throws PrintFailure when
// the console cannot be written.
[[nodiscard]] int run_format(bool check, bool write, const std::vector<std::filesystem::path>& files, Console& console);

}  // namespace net_vane
