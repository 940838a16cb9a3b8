/*
 * Runs the format subcommand over the named files in command-line order. Each file is read whole
 * into one reused buffer and refused unless it is valid UTF-8. It is then formatted with default
 * options and compared with its input, and a file the formatter leaves unchanged is skipped.
 * Otherwise write replaces the file after a write-access check, check only names it, and the
 * default prints the formatted text, headed by a "---" line when more than one file is named.
 */
#include "cli/format_command.hpp"

#include <string>
#include <string_view>
#include <system_error>

#include <spice/format.hpp>

#include "cli/file_replace.hpp"
#include "spice/path_display.hpp"
#include "support/file_read.hpp"
#include "utf8/utf8.hpp"

namespace net_vane {
namespace {

// The command line offers no way to change the defaults.
constexpr spice::FormatOptions COMMAND_LINE_OPTIONS{};

void report_error(Console& console, std::string_view message) { console.err("error: " + std::string(message) + "\n"); }

void report_file_error(Console& console, const std::filesystem::path& path, std::string_view error) {
    report_error(console, spice::path_display_text(path) + ": " + std::string(error));
}

}  // namespace

int run_format(bool check, bool write, const std::vector<std::filesystem::path>& files, Console& console) {
    // The conflict is reported before any file is read, so the result is status 1 with no other
    // output.
    if (check && write) {
        report_error(console, "use either --check or --write, not both");
        return 1;
    }
    bool would_change = false;
    bool refused = false;
    std::string text;
    for (const std::filesystem::path& path : files) {
        // A read or UTF-8 failure stops the whole run at once, so the files after it are never
        // looked at.
        if (const std::error_code error = read_whole_file(path, text)) {
            report_file_error(console, path, error.message());
            return 1;
        }
        if (!utf8::is_valid(text)) {
            report_file_error(console, path, "stream did not contain valid UTF-8");
            return 1;
        }
        const std::string formatted = spice::format_document(text, COMMAND_LINE_OPTIONS);
        if (formatted == text) {
            continue;
        }
        if (write) {
            // A file the caller could not open for writing (a read-only file, say) is left
            // as it is and reported; the other files go on. Any other failure stops the run.
            if (const std::error_code error = check_write_access(path)) {
                report_file_error(console, path, error.message());
                refused = true;
                continue;
            }
            if (const std::error_code error = replace_file_content(path, formatted)) {
                report_file_error(console, path, error.message());
                return 1;
            }
            console.err("wrote " + spice::path_display_text(path) + "\n");
        } else if (check) {
            console.err("would reformat " + spice::path_display_text(path) + "\n");
            would_change = true;
        } else if (files.size() == 1) {
            console.out(formatted);
        } else {
            console.out("--- " + spice::path_display_text(path) + "\n");
            console.out(formatted);
            // Keeps the next "---" header at the start of its own line, even after an empty result
            // or one without a final newline.
            if (formatted.empty() || formatted.back() != '\n') {
                console.out("\n");
            }
        }
    }
    // A refused write lets the other files go on but still makes the status 1, and so does any
    // file that check finds would change.
    return would_change || refused ? 1 : 0;
}

}  // namespace net_vane
