/*
 * Tests the command-line parser and then the built program. Each parse builds the command tree,
 * runs `parse_cli` with a console that keeps what was written, and returns either a `Cli`
 * describing the chosen road or a `CliExit` with a status. The parser tests check that result
 * together with the text sent to each stream. The program test runs the real binary and checks its
 * exit status and which streams received any text.
 */
#include "cli/command_line.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/run_process.hpp"

namespace net_vane {
namespace {

// Keeps each stream's text apart, so a test can check that help goes to standard output and usage
// errors to standard error.
class CaptureConsole final : public Console {
public:
    void out(std::string_view text) override { out_text.append(text); }
    void err(std::string_view text) override { err_text.append(text); }
    std::string out_text;
    std::string err_text;
};

struct Parsed {
    std::variant<Cli, CliExit> result;
    std::string out;
    std::string err;
};

// A new command tree is built on every call, so each case starts from a freshly built command and
// not from one a previous case already parsed.
Parsed parse(const std::vector<std::string>& args) {
    CaptureConsole console;
    const std::unique_ptr<CLI::App> command = build_cli_command();
    auto result = parse_cli(*command, args, console);
    return {std::move(result), console.out_text, console.err_text};
}

// `format` stays empty when no subcommand is expected; otherwise it holds the expected check and
// write flags and files.
struct RoadCase {
    std::vector<std::string> args;
    bool stdio;
    std::optional<Format> format;
};

std::vector<std::filesystem::path> paths(std::initializer_list<const char*> names) {
    return {names.begin(), names.end()};
}

// `--stdio` is accepted before or after `format`. Files keep their order and duplicates, and paths
// such as `x/../a.sp` are not normalised. After `--`, every word is a file, even an option or
// `--`. `-`, `help` and a name containing a byte that is never valid UTF-8 are also plain files.
// `--check` with `--write` parses here; the conflict only shows in the program test below.
TEST(ParseCli, ChoosesTheRoadAndKeepsTheFilesAsWritten) {
    const std::vector<RoadCase> cases{
        {{}, false, std::nullopt},
        {{"--stdio"}, true, std::nullopt},
        {{"--stdio", "format", "a.sp"}, true, Format{false, false, paths({"a.sp"})}},
        {{"format", "a.sp", "b.sp", "--stdio"}, true, Format{false, false, paths({"a.sp", "b.sp"})}},
        {{"format", "--check", "b.sp", "a.sp", "b.sp"}, false, Format{true, false, paths({"b.sp", "a.sp", "b.sp"})}},
        {{"format", "x/../a.sp", "--write"}, false, Format{false, true, paths({"x/../a.sp"})}},
        {{"format", "--check", "--write", "a.sp"}, false, Format{true, true, paths({"a.sp"})}},
        {{"format", "-", "help", "format"}, false, Format{false, false, paths({"-", "help", "format"})}},
        {{"format", "a.sp", "--", "--write", "--"}, false, Format{false, false, paths({"a.sp", "--write", "--"})}},
        {{"format", "--", "-V"}, false, Format{false, false, paths({"-V"})}},
        {{"format", "b\xFF.sp"}, false, Format{false, false, paths({"b\xFF.sp"})}},
    };
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Parsed parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<Cli>(parsed.result)) << parsed.err;
        const Cli& cli = std::get<Cli>(parsed.result);
        EXPECT_EQ(cli.stdio, c.stdio);
        ASSERT_EQ(cli.command.has_value(), c.format.has_value());
        if (c.format) {
            // Safe only because the assertion above proved a command is present; `Format` is the
            // only alternative these cases expect.
            const Format& format = std::get<Format>(*cli.command);
            EXPECT_EQ(format.check, c.format->check);
            EXPECT_EQ(format.write, c.format->write);
            EXPECT_EQ(format.files, c.format->files);
        }
        EXPECT_EQ(parsed.out, "");
        EXPECT_EQ(parsed.err, "");
    }
}

// Cases cover a missing or emptied file list, values given to flags, unknown long and short
// options, `-V` inside `format`, a `format` flag before the subcommand, `--` before the
// subcommand, and `help` with an unknown or extra word. Each case must end with status 2, nothing
// on standard output and usage text on standard error.
TEST(ParseCli, UsageErrorsEndWithStatus2OnStandardError) {
    const std::vector<std::vector<std::string>> cases{
        {"format"},
        {"format", "--"},
        {"format", "--check"},
        {"--stdio", "format", "--write"},
        {"format", "--write=1", "a.sp"},
        {"format", "--write=true", "a.sp"},
        {"format", "a.sp", "--check={}"},
        {"--stdio=false"},
        {"--version=1"},
        {"--bogus"},
        {"format", "--bogus", "a.sp"},
        {"format", "-c", "a.sp"},
        {"format", "-V", "a.sp"},
        {"--check", "format", "a.sp"},
        {"bogus"},
        {"--", "format", "a.sp"},
        {"help", "bogus"},
        {"help", "format", "extra"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Parsed parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<CliExit>(parsed.result));
        EXPECT_EQ(std::get<CliExit>(parsed.result).status, 2);
        EXPECT_EQ(parsed.out, "");
        EXPECT_NE(parsed.err.find("Usage: net-vane"), std::string::npos) << parsed.err;
    }
}

TEST(ParseCli, UsageErrorNamesTheProblemAndTheCommandItWasIn) {
    // The missing FILES is reported with the usage of `format`, the subcommand it belongs to, not
    // with the top-level usage.
    const Parsed missing = parse({"--stdio", "format"});
    EXPECT_NE(missing.err.find("FILES"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("Usage: net-vane format"), std::string::npos) << missing.err;

    const Parsed value = parse({"format", "--write=1", "a.sp"});
    EXPECT_NE(value.err.find("--write"), std::string::npos) << value.err;
}

// Fragments that must appear in the top-level help. The format help is checked with its own list
// below.
const std::vector<std::string> PROGRAM_HELP_TEXTS{
    "Language server and formatter for SPICE netlists",
    "Communicate over stdio (default; accepted for LSP client compatibility)",
    "Format SPICE netlist files",
    "-V,--version",
    "-h,--help",
};
const std::vector<std::string> FORMAT_HELP_TEXTS{
    "Format SPICE netlist files",
    "Exit with status 1 if any file would change",
    "Write formatted output back to each file",
    "Files to format (stdin not supported)",
    "FILES",
    "--stdio",
    "-h,--help",
};

TEST(ParseCli, HelpAndVersionGoToStandardOutputWithStatus0) {
    struct HelpCase {
        std::vector<std::string> args;
        const std::vector<std::string>* texts;
        bool is_format;
    };
    const std::vector<HelpCase> cases{
        {{"--help"}, &PROGRAM_HELP_TEXTS, false},         {{"-h"}, &PROGRAM_HELP_TEXTS, false},
        {{"help"}, &PROGRAM_HELP_TEXTS, false},           {{"--stdio", "help"}, &PROGRAM_HELP_TEXTS, false},
        {{"format", "--help"}, &FORMAT_HELP_TEXTS, true}, {{"format", "a.sp", "-h"}, &FORMAT_HELP_TEXTS, true},
        {{"help", "format"}, &FORMAT_HELP_TEXTS, true},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Parsed parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<CliExit>(parsed.result));
        EXPECT_EQ(std::get<CliExit>(parsed.result).status, 0);
        EXPECT_EQ(parsed.err, "");
        for (const std::string& text : *c.texts) {
            EXPECT_NE(parsed.out.find(text), std::string::npos) << text << "\n" << parsed.out;
        }
        // True only for the format help. The top-level help must mention `--version` and the
        // format help must not.
        EXPECT_EQ(parsed.out.find("--version") == std::string::npos, c.is_format) << parsed.out;
    }

    // `-V` after `--stdio` still prints exactly the version line and nothing else.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, std::vector<std::string>{"-V"},
                                                 std::vector<std::string>{"--stdio", "-V"}}) {
        const Parsed parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<CliExit>(parsed.result));
        EXPECT_EQ(std::get<CliExit>(parsed.result).status, 0);
        EXPECT_EQ(parsed.out, "net-vane 0.1.0\n");
        EXPECT_EQ(parsed.err, "");
    }
}

// The same paths through the real program: streams and exit statuses as a shell sees them.
TEST(NetVaneProgram, ExitStatusesAndStreams) {
    struct ProgramCase {
        std::vector<std::string> args;
        int status;
        bool has_out;
        bool has_err;
    };
    // `format --check --write a.sp` passes the parser but ends with status 1 and a message on
    // standard error, so that conflict is rejected after parsing.
    const std::vector<ProgramCase> cases{
        {{"--version"}, 0, true, false},
        {{"help", "format"}, 0, true, false},
        {{"format", "--help"}, 0, true, false},
        {{"format"}, 2, false, true},
        {{"format", "--write=1", "a.sp"}, 2, false, true},
        {{"--unknown"}, 2, false, true},
        {{"format", "--check", "--write", "a.sp"}, 1, false, true},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const test_support::ProcessResult result = test_support::run_process(NET_VANE_BINARY, c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(!result.out.empty(), c.has_out) << result.out;
        EXPECT_EQ(!result.err.empty(), c.has_err) << result.err;
    }
    EXPECT_EQ(test_support::run_process(NET_VANE_BINARY, {"-V"}).out, "net-vane 0.1.0\n");
}

}  // namespace
}  // namespace net_vane
