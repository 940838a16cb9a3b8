#include "spice/statement.hpp"

#include <array>

#include "spice/text.hpp"

namespace spice {

namespace {

// White space at `pos`, with the ASCII case answered inline: this runs for every byte of
// every element and directive line.
std::size_t space_at(std::string_view line, std::size_t pos) noexcept {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (c < 0x80) {
        return (c == ' ' || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
    }
    return white_space_length_at(line, pos);
}

// Walks the white-space separated tokens of a line without allocating. Each token is a view
// into the line, and so into the document.
class Tokens {
public:
    explicit Tokens(std::string_view line) noexcept : line_(line) {}

    // The next token, or an empty view when the line has no more.
    std::string_view next() noexcept {
        while (pos_ < line_.size()) {
            const std::size_t n = space_at(line_, pos_);
            if (n == 0) {
                break;
            }
            pos_ += n;
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && space_at(line_, pos_) == 0) {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

std::string_view skip_leading_space(std::string_view line) noexcept {
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t n = space_at(line, pos);
        if (n == 0) {
            break;
        }
        pos += n;
    }
    return line.substr(pos);
}

constexpr bool is_name_char(char c) noexcept {
    switch (c) {
        case '#': case '$': case '-': case '.': case ':': case '<': case '>': case '[': case ']':
        case '_':
            return true;
        default:
            return is_ascii_letter(c) || is_ascii_digit(c);
    }
}

constexpr bool is_quote(char c) noexcept { return c == '"' || c == '\''; }

Statement unquoted_include(std::string_view text, std::string_view token) {
    const std::string_view path = strip_quotes(token);
    if (token.empty() || path.empty()) {
        return stmt::Other{};
    }
    return stmt::Include{std::string(path), unquoted_token_span(text, token)};
}

Statement parse_directive(std::string_view text, std::string_view body) {
    std::size_t dots = 0;
    while (dots < body.size() && body[dots] == '.') {
        ++dots;
    }
    Tokens tokens(body.substr(dots));
    const std::string_view keyword_token = tokens.next();
    if (keyword_token.size() < 3 || keyword_token.size() > 7) {
        return stmt::Other{};
    }
    std::array<char, 7> lowered{};
    for (std::size_t i = 0; i < keyword_token.size(); ++i) {
        lowered[i] = ascii_lower(keyword_token[i]);
    }
    const std::string_view keyword(lowered.data(), keyword_token.size());
    const std::string_view first = tokens.next();

    if (keyword == "subckt" || keyword == "model") {
        if (first.empty()) {
            return stmt::Other{};
        }
        if (keyword == "subckt") {
            return stmt::Subckt{std::string(first), token_span(text, first)};
        }
        return stmt::Model{std::string(first), token_span(text, first)};
    }
    if (keyword == "param") {
        return parse_param_directive(text, first);
    }
    if (keyword == "ends") {
        if (first.empty()) {
            return stmt::Ends{};
        }
        return stmt::Ends{std::string(first)};
    }
    if (keyword == "endl") {
        if (first.empty()) {
            return stmt::EndLib{};
        }
        return stmt::EndLib{std::string(strip_quotes(first))};
    }
    if (keyword == "include" || keyword == "inc") {
        return unquoted_include(text, first);
    }
    if (keyword == "lib") {
        return parse_lib_directive(text, first, first.empty() ? std::string_view{} : tokens.next());
    }
    return stmt::Other{};
}

// The model or subcircuit named by an element line, chosen by the element's letter.
std::optional<ModelRef> element_reference(std::string_view text, std::string_view body) {
    const char letter = ascii_lower(body.front());
    if (letter != 'm' && letter != 'x') {
        return std::nullopt;
    }
    Tokens tokens(body);
    if (letter == 'm') {
        std::string_view token;
        for (int i = 0; i < 6; ++i) {
            token = tokens.next();
            if (token.empty()) {
                return std::nullopt;
            }
        }
        return ModelRef{std::string(token), token_span(text, token)};
    }
    std::size_t count = 0;
    std::string_view last;
    for (std::string_view token = tokens.next(); !token.empty(); token = tokens.next()) {
        ++count;
        last = token;
    }
    if (count < 2 || last.find('=') != std::string_view::npos) {
        return std::nullopt;
    }
    return ModelRef{std::string(last), token_span(text, last)};
}

Statement parse_element(std::string_view text, std::string_view body) {
    std::size_t length = 0;
    while (length < body.size() && is_name_char(body[length])) {
        ++length;
    }
    if (length < 2) {
        return stmt::Other{};
    }
    const std::string_view name = body.substr(0, length);
    return stmt::Instance{std::string(name), token_span(text, name), element_reference(text, body)};
}

}  // namespace

Statement parse_statement(std::string_view text, std::size_t start, std::size_t end) {
    const std::size_t stop = end < text.size() ? end : text.size();
    if (start >= stop) {
        return stmt::Other{};
    }
    const std::string_view body = skip_leading_space(text.substr(start, stop - start));
    if (body.empty()) {
        return stmt::Other{};
    }
    if (body.front() == '.') {
        return parse_directive(text, body);
    }
    if (is_ascii_letter(body.front())) {
        return parse_element(text, body);
    }
    return stmt::Other{};
}

Statement parse_param_directive(std::string_view text, std::string_view first) {
    const std::string_view name = first.substr(0, first.find('='));
    if (name.empty()) {
        return stmt::Other{};
    }
    return stmt::Param{std::string(name), token_span(text, name)};
}

Statement parse_lib_directive(std::string_view text, std::string_view first, std::string_view second) {
    if (first.empty()) {
        return stmt::Other{};
    }
    const std::string_view unquoted_first = strip_quotes(first);
    if (second.empty()) {
        if (unquoted_first.empty()) {
            return stmt::Other{};
        }
        if (unquoted_first.find_first_of("/\\.") != std::string_view::npos) {
            return stmt::Include{std::string(unquoted_first), unquoted_token_span(text, first)};
        }
        return stmt::LibSection{std::string(unquoted_first), unquoted_token_span(text, first)};
    }
    if (!looks_like_path(first)) {
        return stmt::LibSection{std::string(first), token_span(text, first)};
    }
    const std::string_view unquoted_second = strip_quotes(second);
    if (unquoted_first.empty() || unquoted_second.empty()) {
        return stmt::Other{};
    }
    return stmt::LibInclude{std::string(unquoted_first), unquoted_token_span(text, first),
                            std::string(unquoted_second), unquoted_token_span(text, second)};
}

std::string_view strip_quotes(std::string_view token) noexcept {
    if (token.size() >= 2 && is_quote(token.front()) && token.front() == token.back()) {
        return token.substr(1, token.size() - 2);
    }
    return token;
}

bool looks_like_path(std::string_view token) noexcept {
    if (token.empty()) {
        return false;
    }
    if (is_quote(token.front()) && token.front() == token.back()) {
        return true;
    }
    // An absolute path always holds a separator, so this covers it too.
    return token.find_first_of("/\\.") != std::string_view::npos;
}

Span token_span(std::string_view text, std::string_view token) noexcept {
    const auto start = static_cast<std::size_t>(token.data() - text.data());
    return Span{start, start + token.size()};
}

Span unquoted_token_span(std::string_view text, std::string_view token) noexcept {
    const Span whole = token_span(text, token);
    if (strip_quotes(token).size() != token.size()) {
        return Span{whole.start + 1, whole.end - 1};
    }
    return whole;
}

}  // namespace spice
