#include <cstring>
#include <limits>

#include "analyze_internal.hpp"
#include "control_script.hpp"
#include "spice/large_buffer.hpp"
#include "spice/text.hpp"

namespace spice {

namespace {

// What the line grammar's lexer makes of a line from its first one to three characters (the
// grammar gives every line one token and decides its kind there; the token then runs to the
// line's end). `None` where the lexer finds no token and the parser's error recovery takes over.
enum class LineStart : std::uint8_t { None, Statement, Other };

constexpr bool is_lexer_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A digit, or "." and a digit: the number that makes a "+" or "-" line a data row.
bool number_follows(std::string_view text, std::size_t pos) noexcept {
    if (pos < text.size() && is_ascii_digit(text[pos])) {
        return true;
    }
    return pos + 1 < text.size() && text[pos] == '.' && is_ascii_digit(text[pos + 1]);
}

LineStart line_start(std::string_view text, std::size_t pos) noexcept {
    const char c = text[pos];
    if (is_ascii_letter(c)) {
        return LineStart::Statement;
    }
    if (is_ascii_digit(c) || c == '*' || c == '$' || c == ';' || c == '+') {
        return LineStart::Other;
    }
    if (c == '-') {
        return number_follows(text, pos + 1) ? LineStart::Other : LineStart::None;
    }
    if (c == '.' && pos + 1 < text.size()) {
        const char next = text[pos + 1];
        if (is_ascii_letter(next) || next == '_') {
            return LineStart::Statement;
        }
        return is_ascii_digit(next) ? LineStart::Other : LineStart::None;
    }
    return LineStart::None;
}

// Calls `visit(start, end)` for the token of every element and directive line, in order; false,
// having stopped, at the first line that starts no token.
template <typename Visit>
bool for_each_statement_line(std::string_view text, Visit&& visit) {
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && is_lexer_space(text[pos])) {
            ++pos;
        }
        if (pos == text.size()) {
            return true;
        }
        const LineStart start = line_start(text, pos);
        if (start == LineStart::None) {
            return false;
        }
        const void* const newline = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t end = newline == nullptr
                                    ? text.size()
                                    : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
        if (start == LineStart::Statement) {
            visit(pos, end);
        }
        pos = end;
    }
}

}  // namespace

std::optional<StatementLineCounts> count_statement_lines(std::string_view text) {
    // A U+0000 ends a token in the middle of a line, a byte-order mark at the start is skipped by
    // the library itself, and the library reads no more than 4 GiB: all left to the library.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() ||
        std::memchr(text.data(), '\0', text.size()) != nullptr || text.starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    StatementLineCounts counts;
    const bool lexed = for_each_statement_line(
        text, [&](std::size_t start, std::size_t) { ++(text[start] == '.' ? counts.directives : counts.elements); });
    if (!lexed) {
        return std::nullopt;
    }
    return counts;
}

void scan_each_statement(std::string_view text, const std::function<void(SpannedStatement&&)>& visit) {
    // The lines of a command script are no circuit lines: they give no statement.
    const std::vector<Span> scripts = control_scripts(text);
    for_each_statement_line(text, [&](std::size_t start, std::size_t end) {
        if (!scripts.empty() && in_control_script(scripts, start)) {
            return;
        }
        visit(SpannedStatement{Span{start, end}, parse_statement(text, start, end)});
    });
}

std::optional<std::vector<SpannedStatement>> scan_statements(std::string_view text) {
    const std::optional<StatementLineCounts> counts = count_statement_lines(text);
    if (!counts) {
        return std::nullopt;
    }
    // Counting first is cheap; growing the list instead would copy it and touch about twice its
    // memory.
    const std::size_t count = counts->directives + counts->elements;
    std::vector<SpannedStatement> statements;
    statements.reserve(count);
    advise_huge_pages(statements.data(), count * sizeof(SpannedStatement));
    scan_each_statement(text, [&](SpannedStatement&& statement) { statements.push_back(std::move(statement)); });
    return statements;
}

}  // namespace spice
