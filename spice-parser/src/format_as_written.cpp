// Which statement groups the formatter must leave line for line as they stand.
//
// Joining continuation lines is only safe when no line's content would land where the
// simulators read it differently: a "$" token starts an end-of-line comment in HSPICE, Ngspice
// and Xyce (joined or wrapped, the tokens of later lines would fall into it, or comment words
// would become tokens); an inline ";" comment before the last line would be dropped; and the
// numerical device models (numd, nbjt, numos) read each "+" line as a card of its own.

#include <array>
#include <cstring>

#include "format_internal.hpp"

namespace spice::format_detail {
namespace {

bool contains_byte(std::string_view text, char c) noexcept {
    return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
}

bool is_numerical_model_type(std::string_view type) noexcept {
    static constexpr std::array<std::string_view, 3> TYPES{"numd", "nbjt", "numos"};
    for (const std::string_view name : TYPES) {
        if (equals_ignore_ascii_case(type, name)) {
            return true;
        }
    }
    return false;
}

// `.model NAME TYPE` with TYPE numd, nbjt or numos; the three tokens may span lines.
bool is_numerical_device_model(const StatementGroup& group) {
    const std::string_view code = trim_start_fast(split_inline_comment(group.first).code);
    std::array<std::string_view, 3> tokens{};
    std::size_t count = 0;
    const auto take = [&](FormatToken token) {
        tokens[count++] = token.text;
        return count < tokens.size();
    };
    tokenize_format_line(code.substr(1), take);
    if (count == 0 || !equals_ignore_ascii_case(tokens[0], "model")) {
        return false;
    }
    LineScanner lines = group.lines;
    for (std::size_t i = 1; i < group.line_count && count < tokens.size(); ++i) {
        lines.advance();
        tokenize_format_line(split_inline_comment(continuation_piece(lines.peek().text)).code, take);
    }
    return count == tokens.size() && is_numerical_model_type(tokens[2]);
}

}  // namespace

bool keeps_lines_as_written(const StatementGroup& group) {
    if (group.kind == FormatLineKind::DirectiveLine && !group.orphan && is_numerical_device_model(group)) {
        return true;
    }
    if (!contains_byte(group.bytes, ';') && !contains_byte(group.bytes, '$')) {
        return false;
    }
    LineScanner lines = group.lines;
    for (std::size_t i = 0; i < group.line_count; ++i, lines.advance()) {
        const bool statement_line = !group.orphan && i == 0;
        const std::string_view text = statement_line ? lines.peek().text : continuation_piece(lines.peek().text);
        const CodeAndComment split = split_inline_comment(text);
        if (split.comment && i + 1 < group.line_count) {
            return true;
        }
        if (dollar_comment_start(split.code) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace spice::format_detail
