#include "cli/command_line.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/format_command.hpp"
#include "server/serve_stdio.hpp"
#include "spice/internal_failure.hpp"

namespace net_vane {
namespace {

constexpr int USAGE_ERROR_STATUS = 2;

constexpr std::string_view STDIO_HELP = "Communicate over stdio (default; accepted for LSP client compatibility)";

// The flag is global: every command takes it, so it may stand before or after `format`.
void add_stdio_flag(CLI::App& app) { app.add_flag("--stdio")->description(std::string(STDIO_HELP)); }

// The parser takes "--flag=value" for a flag and reads the value as a boolean; a flag of ours
// carries no value, so any "=" form is refused before parsing. Arguments after "--" are
// file names, whatever they look like. Returns the flag given a value, if any.
std::optional<std::string_view> flag_given_a_value(const std::vector<std::string>& args) {
    constexpr std::array<std::string_view, 5> FLAGS{"--stdio", "--check", "--write", "--help", "--version"};
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
        if (name.size() < arg.size() && std::find(FLAGS.begin(), FLAGS.end(), name) != FLAGS.end()) {
            return name;
        }
    }
    return std::nullopt;
}

// The command the arguments had entered when the parser stopped.
const CLI::App& innermost_command(const CLI::App& app) {
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->count() > 0) {
            return innermost_command(*sub);
        }
    }
    return app;
}

const CLI::App* subcommand_named(const CLI::App& app, std::string_view name) {
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->get_name() == name) {
            return sub;
        }
    }
    return nullptr;
}

std::string command_path(const CLI::App& app) {
    const CLI::App* parent = app.get_parent();
    return parent == nullptr ? app.get_name() : command_path(*parent) + " " + app.get_name();
}

// The help of `app` itself, whichever subcommand the arguments selected.
std::string help_of(const CLI::App& app) {
    return app.get_formatter()->make_help(&app, command_path(app), CLI::AppFormatMode::Normal);
}

std::string usage_error(const CLI::App& app, std::string_view message) {
    return std::string(message) + "\n" + CLI::Formatter().make_usage(&app, command_path(app)) +
           "Run with --help for more information.\n";
}

// Keeps an option optional while the parser runs and required again afterwards, where the
// help shows it.
class OptionalWhileParsing {
public:
    explicit OptionalWhileParsing(CLI::Option& option) : option_(option) { option_.required(false); }
    OptionalWhileParsing(const OptionalWhileParsing&) = delete;
    OptionalWhileParsing& operator=(const OptionalWhileParsing&) = delete;
    ~OptionalWhileParsing() { option_.required(true); }

private:
    CLI::Option& option_;
};

Cli cli_from(const CLI::App& app, const std::vector<std::string>& trailing_files) {
    Cli cli;
    cli.stdio = app.count("--stdio") > 0;
    const CLI::App* format = app.get_subcommand("format");
    if (format->parsed()) {
        cli.stdio = cli.stdio || format->count("--stdio") > 0;
        Format command{.check = format->count("--check") > 0, .write = format->count("--write") > 0, .files = {}};
        for (const std::string& file : format->get_option("FILES")->results()) {
            command.files.emplace_back(file);
        }
        command.files.insert(command.files.end(), trailing_files.begin(), trailing_files.end());
        cli.command = std::move(command);
    }
    return cli;
}

}  // namespace

std::unique_ptr<CLI::App> build_cli_command() {
    auto app = std::make_unique<CLI::App>("Language server and formatter for SPICE netlists", "net-vane");
    app->set_version_flag("-V,--version", "net-vane 0.1.0");
    app->require_subcommand(0, 1);
    add_stdio_flag(*app);

    CLI::App* format = app->add_subcommand("format", "Format SPICE netlist files");
    format->add_flag("--check")->description("Exit with status 1 if any file would change");
    format->add_flag("--write")->description("Write formatted output back to each file");
    format->add_option("FILES", "Files to format (stdin not supported)")
        ->required()
        ->expected(1, -1)
        ->allow_extra_args();
    add_stdio_flag(*format);

    CLI::App* help = app->add_subcommand("help", "Print this message or the help of the given subcommand");
    help->add_option("COMMAND", "The subcommand whose help to print")->expected(1);
    add_stdio_flag(*help);

    // Once one subcommand is entered the other's name is an ordinary argument: "format help"
    // names a file, "help format" the subcommand whose help to print.
    CLI::TriggerOff(format, help);
    CLI::TriggerOff(help, format);
    return app;
}

std::variant<Cli, CliExit> parse_cli(CLI::App& command, const std::vector<std::string>& args, Console& console) {
    CLI::App* const help = command.get_subcommand("help");
    CLI::App* const format = command.get_subcommand("format");
    CLI::Option* const files = format->get_option("FILES");
    if (const std::optional<std::string_view> flag = flag_given_a_value(args)) {
        const bool of_format = *flag == "--check" || *flag == "--write";
        const CLI::ArgumentMismatch error = CLI::ArgumentMismatch::FlagOverride(std::string(*flag));
        console.err(usage_error(of_format ? *format : command, error.what()));
        return CliExit{USAGE_ERROR_STATUS};
    }
    // The parser leaves a subcommand at "--" once its positionals have a value, so "format a
    // -- -b" would fail: the arguments after "--" are taken apart here and added to the files,
    // and the check that there is a file is made here too.
    const auto mark = std::find(args.begin(), args.end(), "--");
    const std::vector<std::string> trailing(mark == args.end() ? mark : mark + 1, args.end());
    try {
        std::vector<std::string> reversed(std::make_reverse_iterator(mark), args.rend());
        {
            const OptionalWhileParsing optional_files(*files);
            command.parse(reversed);
        }
        if (!format->parsed() && !trailing.empty()) {
            throw CLI::ExtrasError(trailing);
        }
        if (format->parsed() && files->results().empty() && trailing.empty()) {
            throw CLI::RequiredError(files->get_name());
        }
    } catch (const CLI::CallForHelp&) {
        console.out(command.help());
        return CliExit{0};
    } catch (const CLI::CallForVersion& version) {
        console.out(std::string(version.what()) + "\n");
        return CliExit{0};
    } catch (const CLI::ParseError& error) {
        console.err(usage_error(innermost_command(command), error.what()));
        return CliExit{USAGE_ERROR_STATUS};
    }
    format->disabled(false);
    help->disabled(false);

    if (help->parsed()) {
        const std::vector<std::string>& topic = help->get_option("COMMAND")->results();
        if (topic.empty()) {
            console.out(help_of(command));
        } else if (const CLI::App* sub = subcommand_named(command, topic.front())) {
            console.out(help_of(*sub));
        } else {
            console.err(usage_error(*help, "unrecognized subcommand '" + topic.front() + "'"));
            return CliExit{USAGE_ERROR_STATUS};
        }
        return CliExit{0};
    }
    return cli_from(command, trailing);
}

int async_main(int argc, char** argv, Runtime& runtime) {
    StdConsole console;
    try {
        const std::unique_ptr<CLI::App> command = build_cli_command();
        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        const std::variant<Cli, CliExit> parsed = parse_cli(*command, args, console);
        if (const auto* exit = std::get_if<CliExit>(&parsed)) {
            console.close_out();
            return exit->status;
        }
        const Cli& cli = std::get<Cli>(parsed);
        if (!cli.command) {
            return serve_stdio(runtime);
        }
        const Format& format = std::get<Format>(*cli.command);
        const int status = run_format(format.check, format.write, format.files, console);
        console.close_out();
        return status;
    } catch (const PrintFailure& failure) {
        spice::report_internal_failure(failure.what());
        return spice::INTERNAL_FAILURE_STATUS;
    } catch (const std::exception& failure) {
        // Only an internal failure gets here, such as memory running out for a huge file.
        spice::report_internal_failure(failure.what());
        return spice::INTERNAL_FAILURE_STATUS;
    }
}

}  // namespace net_vane
