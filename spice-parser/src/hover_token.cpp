// The hover token: the statement head (directive or element letter) of the line that holds an
// offset.

#include "spice/hover_token.hpp"

#include "spice/text.hpp"

namespace spice {

namespace {

constexpr bool is_word_char(char c) noexcept { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

}  // namespace

std::optional<HoverToken> hover_token(std::string_view text, std::size_t offset) {
    // An offset past the end is clamped to the text size.
    const std::size_t at = offset < text.size() ? offset : text.size();
    // The search starts at `at - 1` and the forward search at `at`. An offset sitting on a "\n"
    // therefore belongs to the line that newline ends.
    const std::size_t newline_before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t line_start = newline_before == std::string_view::npos ? 0 : newline_before + 1;
    const std::size_t newline_after = text.find('\n', at);
    const std::size_t line_end = newline_after == std::string_view::npos ? text.size() : newline_after;

    const std::string_view line = text.substr(line_start, line_end - line_start);
    const std::string_view body = trim_start(line);
    if (body.empty()) {
        return std::nullopt;
    }
    const std::size_t head = line_start + (line.size() - body.size());

    // A directive head is the dot and the word characters after it, lowercased. For example,
    // ".TRAN 1n" gives ".tran" with a span of 5. A bare "." gives no token.
    if (body.front() == '.') {
        std::size_t length = 1;
        while (length < body.size() && is_word_char(body[length])) {
            ++length;
        }
        if (length == 1) {
            return std::nullopt;
        }
        std::string word(body.substr(0, length));
        for (char& c : word) {
            c = ascii_lower(c);
        }
        return HoverToken{std::move(word), Span{head, head + length}, false};
    }
    // An element head is its first letter, uppercased, with a one-byte span. Lines starting with
    // anything else, such as "*" or "+", give no token.
    if (is_ascii_letter(body.front())) {
        return HoverToken{std::string(1, ascii_upper(body.front())), Span{head, head + 1}, true};
    }
    return std::nullopt;
}

}  // namespace spice
