/*
 * Checks each line of a message's header block and keeps the body length for the reader.
 * HeaderBlock::add_field counts the line and splits it at its first colon. It requires an
 * HTTP-token name and a value with no control byte other than tab. It then passes a
 * "Content-Length" value to parse_content_length and a "Content-Type" value to
 * is_utf8_content_type; other fields pass unread. Names are compared exactly, so "content-length"
 * counts as some other field.
 */
#include "lsp/header.hpp"

#include <limits>

namespace net_vane::lsp {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A field name is an HTTP token.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    constexpr std::string_view OTHERS = "!#$%&'*+-.^_`|~";
    return OTHERS.find(c) != std::string_view::npos;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Unlike trim_blanks, this also strips line breaks, vertical tabs and form feeds; a value that is
// all whitespace gives an empty view.
std::string_view trim_ascii_whitespace(std::string_view text) {
    constexpr std::string_view WHITESPACE = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(WHITESPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(WHITESPACE) - first + 1);
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) noexcept {
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Refuses a digit that would carry past the top. After 1844674407370955161, digit 5 gives
        // the largest value, 18446744073709551615, while 6 fails because (max - 6) / 10 is one
        // less than the length.
        if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        length = length * 10 + digit;
    }
    return length;
}

bool is_utf8_content_type(std::string_view value) noexcept {
    std::size_t start = value.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = value.find(';', start + 1);
        // On the last parameter `end` is npos, so the count wraps and substr takes the rest of the
        // value. Comparisons are exact, so "charset=UTF-8" is refused, and a value without ";" has
        // no parameter and is refused too.
        const std::string_view param = trim_ascii_whitespace(value.substr(start + 1, end - start - 1));
        if (param.starts_with("charset=")) {
            return param == "charset=utf-8" || param == "charset=utf8";
        }
        start = end;
    }
    return false;
}

bool HeaderBlock::add_field(std::string_view line) {
    // The line is counted before any check, so any third line fails, even one that would be
    // ignored.
    if (++fields_ > MAX_HEADER_FIELDS) {
        return false;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    const std::string_view name = line.substr(0, colon);
    for (const char c : name) {
        if (!is_token_char(c)) {
            return false;
        }
    }
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            return false;
        }
    }
    if (name == "Content-Length") {
        // A second "Content-Length" line replaces the earlier value.
        content_length_ = parse_content_length(value);
        return content_length_.has_value();
    }
    if (name == "Content-Type") {
        return is_utf8_content_type(value);
    }
    return true;
}

}  // namespace net_vane::lsp
