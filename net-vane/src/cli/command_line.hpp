#pragma once

// The command line: its definition, its parsed form, and the asynchronous main routine that
// takes the road it chooses (format files, or serve the protocol on standard input and output).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <CLI/App.hpp>

#include "cli/console.hpp"
#include "server/runtime.hpp"

namespace net_vane {

struct Format {
    bool check = false;
    bool write = false;
    // In command-line order, as the operating system gave them; never empty.
    std::vector<std::filesystem::path> files;
};

using CliCommand = std::variant<Format>;

struct Cli {
    bool stdio = false;  // accepted for clients that pass it; the protocol is always on stdio
    std::optional<CliCommand> command;
};

// Parsing ended the program: help or version was printed (status 0) or a usage error was
// reported (status 2).
struct CliExit {
    int status;
};

[[nodiscard]] std::unique_ptr<CLI::App> build_cli_command();

// Parses `args` (the process arguments without the program name) against `command`, a fresh
// definition from build_cli_command. Help and version go to `console.out`, usage errors with
// the usage to `console.err`. Throws PrintFailure when the console cannot be written.
[[nodiscard]] std::variant<Cli, CliExit> parse_cli(CLI::App& command, const std::vector<std::string>& args,
                                                   Console& console);

// Parses the command line and runs the chosen road; returns the process exit status.
int async_main(int argc, char** argv, Runtime& runtime);

}  // namespace net_vane
