// format_document: blocks, alignment runs and the result text.
//
// Choices where the rules leave room:
// - Pad widths go up to 65535 characters. A run in which a token of 65535 bytes or more stands
//   in a position other than the last, or one of 65536 bytes or more in the last position, is
//   written single-spaced: every statement of it is wrapped without pad widths.
// - The indent applied is min(indent, L), L being the width limit: from an indent of L on,
//   every wrapped line holds one token anyway, so a larger indent would only add spaces, and an
//   absurd indent (2^64-1) would exhaust memory.
//
// The text is walked twice per alignment run (widths, then output) instead of keeping its
// tokens, so memory stays at the output plus one width per column.

#include <algorithm>
#include <cstring>
#include <limits>

#include "control_script.hpp"
#include "format_internal.hpp"

namespace spice {
namespace {

using format_detail::FormatLineKind;
using format_detail::FormatToken;
using format_detail::LineScanner;
using format_detail::StatementGroup;
using format_detail::StatementWrapper;

constexpr std::uint32_t MAX_PAD_WIDTH = 65535;

bool contains_crlf(std::string_view text) noexcept {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const void* const newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (newline == nullptr) {
            return false;
        }
        const char* const at = static_cast<const char*>(newline);
        if (at > begin && at[-1] == '\r') {
            return true;
        }
        p = at + 1;
    }
    return false;
}

class DocumentFormatter {
public:
    DocumentFormatter(std::string_view text, const FormatOptions& options, format_detail::OutputBuffer& out)
        : text_(text), options_(options), out_(out) {
        const std::uint64_t limit = std::max<std::uint64_t>(20, options.max_width);
        settings_.limit = static_cast<std::size_t>(limit);
        settings_.indent = static_cast<std::size_t>(std::min(options.indent, limit));
        settings_.directive_case = options.directive_case;
        settings_.line_ending = contains_crlf(text) ? std::string_view("\r\n") : std::string_view("\n");
    }

    void run() {
        LineScanner scanner(text_);
        while (!scanner.done()) {
            const format_detail::FormatLine& line = scanner.peek();
            switch (line.kind) {
                case FormatLineKind::BlankLine:
                    out_.put(settings_.line_ending);
                    scanner.advance();
                    break;
                case FormatLineKind::CommentLine:
                    out_.put(format_detail::trim_end_fast(line.text));
                    out_.put(settings_.line_ending);
                    scanner.advance();
                    break;
                case FormatLineKind::DirectiveLine:
                    if (script_mark(line.text) == ScriptMark::Control) {
                        format_control_script(scanner);
                    } else {
                        write_group(format_detail::read_statement_group(scanner));
                    }
                    break;
                case FormatLineKind::ElementLine:
                    if (options_.align) {
                        format_alignment_run(scanner);
                    } else {
                        write_group(format_detail::read_statement_group(scanner));
                    }
                    break;
                default:
                    write_group(format_detail::read_statement_group(scanner));
                    break;
            }
        }
        if (text_.back() != '\n') {
            out_.drop(settings_.line_ending.size());
        }
    }

private:
    // A group formatted as a statement, or line for line when it must be kept as written.
    void write_group(const StatementGroup& group) {
        if (format_detail::keeps_lines_as_written(group)) {
            write_as_written(group);
        } else {
            write_statement(group, no_widths_);
        }
    }

    void write_as_written(const StatementGroup& group) {
        LineScanner lines = group.lines;
        for (std::size_t i = 0; i < group.line_count; ++i, lines.advance()) {
            out_.put(format_detail::trim_end_fast(lines.peek().text));
            out_.put(settings_.line_ending);
        }
    }

    // The `.control` line is a directive like any other; the command script after it, up to
    // the `.endc` line, is the simulator's shell language, where joining, re-spacing or
    // aligning would change what the commands say. The `.endc` line is left to the caller.
    void format_control_script(LineScanner& scanner) {
        write_group(format_detail::read_single_line_group(scanner));
        while (!scanner.done()) {
            const format_detail::FormatLine& line = scanner.peek();
            if (line.kind == FormatLineKind::DirectiveLine && script_mark(line.text) == ScriptMark::Endc) {
                break;
            }
            out_.put(format_detail::trim_end_fast(line.text));
            out_.put(settings_.line_ending);
            scanner.advance();
        }
    }

    void write_statement(const StatementGroup& group, const std::vector<std::uint32_t>& widths) {
        StatementWrapper wrapper(out_, settings_, widths);
        const auto comment = format_detail::for_each_statement_token(
            group, [&](FormatToken token, bool is_keyword) { wrapper.add(token, is_keyword); });
        wrapper.finish(comment);
    }

    // The consecutive element statements from the scanner's line on, up to the first block
    // that is no element statement or that is kept as written.
    void format_alignment_run(LineScanner& scanner) {
        const LineScanner start = scanner;
        widths_.clear();
        std::size_t count = 0;
        while (!scanner.done() && scanner.peek().kind == FormatLineKind::ElementLine) {
            LineScanner next = scanner;
            const StatementGroup group = format_detail::read_statement_group(next);
            if (format_detail::keeps_lines_as_written(group)) {
                if (count == 0) {
                    write_as_written(group);
                    scanner = next;
                    return;
                }
                break;
            }
            scanner = next;
            ++count;
            std::size_t index = 0;
            format_detail::for_each_statement_token(group, [&](FormatToken token, bool) {
                const auto bytes =
                    static_cast<std::uint32_t>(std::min<std::size_t>(token.text.size(), MAX_PAD_WIDTH + 1));
                if (index == widths_.size()) {
                    widths_.push_back(bytes);
                } else {
                    widths_[index] = std::max(widths_[index], bytes);
                }
                ++index;
            });
        }
        if (exceeds_pad_limit(widths_)) {
            widths_.clear();
        }
        LineScanner again = start;
        for (std::size_t i = 0; i < count; ++i) {
            write_statement(format_detail::read_statement_group(again), widths_);
        }
    }

    static bool exceeds_pad_limit(const std::vector<std::uint32_t>& widths) noexcept {
        for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
            if (widths[i] + 1 > MAX_PAD_WIDTH) {
                return true;
            }
        }
        return !widths.empty() && widths.back() > MAX_PAD_WIDTH;
    }

    std::string_view text_;
    const FormatOptions& options_;
    format_detail::OutputBuffer& out_;
    StatementWrapper::Settings settings_;
    std::vector<std::uint32_t> widths_;
    const std::vector<std::uint32_t> no_widths_;
};

}  // namespace

std::string format_document(std::string_view text, const FormatOptions& options) {
    std::string out;
    if (text.empty()) {
        return out;
    }
    // Formatting mostly removes white space; aligned columns can add some.
    format_detail::OutputBuffer buffer(out, text.size() + text.size() / 8 + 64);
    DocumentFormatter(text, options, buffer).run();
    buffer.finish();
    return out;
}

}  // namespace spice
