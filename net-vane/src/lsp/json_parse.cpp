/*
 * Parses one JSON text strictly into an nlohmann::json value. parse_json_bounded lets a byte order
 * mark pass, has JsonReader read one value, and then requires nothing but whitespace, or a NUL
 * byte, after it. JsonReader::value picks the parser by the first byte and recurses into members
 * and elements with the depth raised by one. Strings are copied in runs between the stops that
 * find_string_stop reports, with escapes decoded and raw bytes checked as UTF-8. Numbers become a
 * signed or unsigned 64-bit integer when they fit, and a double otherwise; any failure returns
 * false up the chain.
 */
#include "lsp/json_parse.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "lsp/json_scan.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::lsp {
namespace {

using Json = nlohmann::json;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Encodes the code point in one to four bytes. unicode_escape never passes a surrogate, and its
// largest pair gives 0x10FFFF. For example, U+00E9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace

bool JsonReader::skip_byte_order_mark() {
    // A text that starts with 0xEF must carry the whole mark; any other text is left as it is.
    if (text_.substr(pos_).starts_with('\xEF')) {
        if (!text_.substr(pos_).starts_with("\xEF\xBB\xBF")) {
            return false;
        }
        pos_ += 3;
    }
    return true;
}

bool JsonReader::at_document_end() {
    skip_whitespace();
    // A NUL byte ends the document, and nothing after it is read.
    return at_end() || peek() == '\0';
}

bool JsonReader::take(char c) {
    if (!sees(c)) {
        return false;
    }
    ++pos_;
    return true;
}

bool JsonReader::sees(char c) {
    skip_whitespace();
    return next_is(c);
}

void JsonReader::skip_whitespace() noexcept {
    // Only the four JSON whitespace bytes are skipped; a vertical tab or form feed stays and fails
    // the parse.
    while (!at_end() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t')) {
        ++pos_;
    }
}

bool JsonReader::value(Json& out, std::size_t depth) {
    skip_whitespace();
    if (at_end()) {
        return false;
    }
    switch (peek()) {
        case '{': {
            // `out` takes its type first and is filled in place; on failure its partial content is
            // left for the caller to drop.
            out = Json::object();
            auto& members = out.get_ref<Json::object_t&>();
            // A repeated member overwrites the earlier one, as in the library.
            return object(depth, [&](std::string&& key) { return value(members[std::move(key)], depth + 1); });
        }
        case '[': {
            out = Json::array();
            auto& elements = out.get_ref<Json::array_t&>();
            // emplace_back adds a null element, which the nested call then fills.
            return array(depth, [&] { return value(elements.emplace_back(), depth + 1); });
        }
        case '"': {
            // string() expects the opening quote to be consumed already.
            ++pos_;
            std::string text;
            if (!string(text)) {
                return false;
            }
            out = std::move(text);
            return true;
        }
        case 't':
            // The value is set first; literal then checks the whole word, so "tru" fails.
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = nullptr;
            return literal("null");
        default:
            // A number must start with a minus or a digit, so "+1" and ".5" are refused.
            return (peek() == '-' || is_digit(peek())) && number(out);
    }
}

// The number of bytes from `pos_` to the closing quote of the string, or to the end of the
// text when it has none: a bound on the length of the string read from there. Reserving it
// spares a big string its copies while it grows.
std::size_t JsonReader::raw_extent() const noexcept {
    std::size_t at = pos_;
    for (;;) {
        at = find_string_stop(text_, at);
        if (at == text_.size() || text_[at] == '"') {
            return at - pos_;
        }
        at += text_[at] == '\\' && text_.size() - at >= 2 ? 2 : 1;
    }
}

// The rest of a string whose opening quote has been read.
bool JsonReader::string(std::string& out) {
    out.reserve(raw_extent());
    for (;;) {
        const std::size_t stop = find_string_stop(text_, pos_);
        out.append(text_, pos_, stop - pos_);
        pos_ = stop;
        if (at_end()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(peek());
        if (byte == '"') {
            ++pos_;
            return true;
        }
        if (byte == '\\') {
            if (!escape(out)) {
                return false;
            }
            continue;
        }
        // Raw control bytes are refused; they may appear only escaped.
        if (byte < 0x20) {
            return false;
        }
        // Any other stop is a raw byte, read as a UTF-8 sequence and copied whole; an ill-formed
        // sequence is refused.
        const utf8::Sequence sequence = utf8::sequence_at(text_, pos_);
        if (!sequence.well_formed) {
            return false;
        }
        out.append(text_, pos_, sequence.length);
        pos_ += sequence.length;
    }
}

bool JsonReader::escape(std::string& out) {
    // Steps over the backslash; an unknown letter after it, such as "\x", is refused.
    ++pos_;
    if (at_end()) {
        return false;
    }
    const char kind = text_[pos_++];
    switch (kind) {
        case '"':
        case '\\':
        case '/':
            out += kind;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            return unicode_escape(out);
        default:
            return false;
    }
}

// After "\u": a code point, or a surrogate pair in two escapes; a lone surrogate is refused.
bool JsonReader::unicode_escape(std::string& out) {
    std::uint32_t code_point = 0;
    if (!hex4(code_point)) {
        return false;
    }
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        std::uint32_t low = 0;
        if (!text_.substr(pos_).starts_with("\\u")) {
            return false;
        }
        pos_ += 2;
        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
            return false;
        }
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    } else if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
        return false;
    }
    append_utf8(out, code_point);
    return true;
}

bool JsonReader::hex4(std::uint32_t& out) {
    // The length is checked first, so the loop never reads past the end. For example, "00e9" gives
    // 0xE9.
    if (text_.size() - pos_ < 4) {
        return false;
    }
    out = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_value(text_[pos_++]);
        if (digit < 0) {
            return false;
        }
        out = out * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool JsonReader::digits() {
    const std::size_t start = pos_;
    while (!at_end() && is_digit(peek())) {
        ++pos_;
    }
    return pos_ > start;
}

bool JsonReader::number(Json& out) {
    const std::size_t start = pos_;
    const bool negative = next_is('-');
    if (negative) {
        ++pos_;
    }
    // A leading 0 stands alone: in "01" the 1 is left unread, and at the document's end it makes
    // the parse fail.
    if (next_is('0')) {
        ++pos_;
    } else if (!digits()) {
        return false;
    }
    bool integral = true;
    if (next_is('.')) {
        ++pos_;
        if (!digits()) {
            return false;
        }
        integral = false;
    }
    if (next_is('e') || next_is('E')) {
        ++pos_;
        if (next_is('+') || next_is('-')) {
            ++pos_;
        }
        if (!digits()) {
            return false;
        }
        integral = false;
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    // from_chars fails when the integer leaves 64 bits, as -9223372036854775809 or
    // 18446744073709551616 do. The token then falls to strtod below.
    if (integral && negative) {
        std::int64_t value = 0;
        if (std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc{}) {
            out = value;
            return true;
        }
    } else if (integral) {
        std::uint64_t value = 0;
        if (std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc{}) {
            out = value;
            return true;
        }
    }
    // A fraction, an exponent or an integer beyond 64 bits: converted as the library
    // converts it, with the locale's decimal point, and refused when it overflows.
    std::string copy(token);
    const std::lconv* locale = std::localeconv();
    // Under a locale whose decimal point is a comma, "1.5" becomes "1,5" before strtod.
    const char point = locale != nullptr && locale->decimal_point != nullptr ? *locale->decimal_point : '.';
    for (char& c : copy) {
        if (c == '.') {
            c = point;
        }
    }
    const double value = std::strtod(copy.c_str(), nullptr);
    // An overflow such as 1e400 gives infinity and is refused; an underflow toward zero is kept.
    if (!std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

bool JsonReader::literal(std::string_view word) {
    // Only the word itself is checked: in "truex" the x is left for the next step to refuse.
    if (!text_.substr(pos_).starts_with(word)) {
        return false;
    }
    pos_ += word.size();
    return true;
}

std::optional<nlohmann::json> parse_json_bounded(std::string_view text, std::size_t max_depth) {
    JsonReader reader(text, max_depth);
    Json result;
    if (!reader.skip_byte_order_mark() || !reader.value(result, 0) || !reader.at_document_end()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace net_vane::lsp
