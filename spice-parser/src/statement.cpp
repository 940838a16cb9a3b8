#include "spice/statement.hpp"

#include <array>
#include <optional>

#include "inline_comment.hpp"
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
        // "/" joins the levels of a flattened hierarchical name («mnd#/mp1»).
        case '#':
        case '$':
        case '-':
        case '.':
        case '/':
        case ':':
        case '<':
        case '>':
        case '[':
        case ']':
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

// `.if`, `.elseif`, `.else` or `.endif`; a condition may follow the keyword without a blank
// («.if(a>1)»).
std::optional<stmt::ConditionalKind> conditional_keyword(std::string_view token) noexcept {
    std::size_t length = 0;
    while (length < token.size() && is_ascii_letter(token[length])) {
        ++length;
    }
    const std::string_view word = token.substr(0, length);
    const bool whole = length == token.size();
    if (equals_ignore_ascii_case(word, "if") && (whole || token[length] == '(')) {
        return stmt::ConditionalKind::If;
    }
    if (equals_ignore_ascii_case(word, "elseif") && (whole || token[length] == '(')) {
        return stmt::ConditionalKind::ElseIf;
    }
    if (whole && equals_ignore_ascii_case(word, "else")) {
        return stmt::ConditionalKind::Else;
    }
    if (whole && equals_ignore_ascii_case(word, "endif")) {
        return stmt::ConditionalKind::EndIf;
    }
    return std::nullopt;
}

Statement parse_directive(std::string_view text, std::string_view body) {
    std::size_t dots = 0;
    while (dots < body.size() && body[dots] == '.') {
        ++dots;
    }
    Tokens tokens(body.substr(dots));
    const std::string_view keyword_token = tokens.next();
    if (const std::optional<stmt::ConditionalKind> kind = conditional_keyword(keyword_token)) {
        return stmt::Conditional{*kind};
    }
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

// The "+" lines that continue a statement, each less its "+" and its inline comment. The walk
// starts at the line after the one that holds `line_end` (or ends just before it).
class ContinuationLines {
public:
    ContinuationLines(std::string_view text, std::size_t line_end) noexcept : text_(text) {
        const std::size_t newline = text.find('\n', line_end == 0 ? 0 : line_end - 1);
        pos_ = newline == std::string_view::npos ? text.size() : newline + 1;
    }

    // The code of the next "+" line, or nothing once a line is not one.
    std::optional<std::string_view> next() noexcept {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        const std::size_t newline = text_.find('\n', pos_);
        const std::size_t end = newline == std::string_view::npos ? text_.size() : newline;
        const std::string_view line = skip_leading_space(text_.substr(pos_, end - pos_));
        if (line.empty() || line.front() != '+') {
            return std::nullopt;
        }
        pos_ = newline == std::string_view::npos ? text_.size() : newline + 1;
        return code_before_comment(line.substr(1));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool starts_with_ignoring_case(std::string_view token, std::string_view prefix) noexcept {
    return token.size() >= prefix.size() && equals_ignore_ascii_case(token.substr(0, prefix.size()), prefix);
}

// Device flags that simulators accept among an element's words; they name nothing.
bool is_device_flag(std::string_view token) noexcept {
    return equals_ignore_ascii_case(token, "off") || equals_ignore_ascii_case(token, "thermal");
}

// The words of an element statement before its parameters: its own name token, its nodes and
// the model or subcircuit, over the element line and its "+" lines, inline comments and device
// flags left out. Parameters begin at "params:" or at the first assignment, whose name may
// stand apart from its "=" («rint = 7»).
struct LeadingWords {
    std::size_t count = 0;
    std::string_view last;
};

LeadingWords leading_words(std::string_view text, std::string_view body) {
    LeadingWords words;
    std::string_view before_last;
    const auto take = [&](std::string_view code) {
        Tokens tokens(code);
        for (std::string_view token = tokens.next(); !token.empty(); token = tokens.next()) {
            if (words.count > 0) {
                if (is_device_flag(token)) {
                    continue;
                }
                if (starts_with_ignoring_case(token, "params:")) {
                    return false;
                }
                if (token.find('=') != std::string_view::npos) {
                    if (token.front() == '=' && words.count > 1) {
                        --words.count;
                        words.last = before_last;
                    }
                    return false;
                }
            }
            ++words.count;
            before_last = words.last;
            words.last = token;
        }
        return true;
    };
    if (!take(code_before_comment(body))) {
        return words;
    }
    ContinuationLines lines(text, static_cast<std::size_t>(body.data() + body.size() - text.data()));
    for (std::optional<std::string_view> code = lines.next(); code; code = lines.next()) {
        if (!take(*code)) {
            break;
        }
    }
    return words;
}

// A MOSFET has three to seven terminals before its model; a subcircuit call any number of
// nodes before the subcircuit.
constexpr std::size_t MIN_MOSFET_WORDS = 5;
constexpr std::size_t MAX_MOSFET_WORDS = 9;

// The model or subcircuit named by an element line, chosen by the element's letter.
std::optional<ModelRef> element_reference(std::string_view text, std::string_view body) {
    const char letter = ascii_lower(body.front());
    if (letter != 'm' && letter != 'x') {
        return std::nullopt;
    }
    const LeadingWords words = leading_words(text, body);
    const bool named =
        letter == 'm' ? words.count >= MIN_MOSFET_WORDS && words.count <= MAX_MOSFET_WORDS : words.count >= 2;
    if (!named) {
        return std::nullopt;
    }
    return ModelRef{std::string(words.last), token_span(text, words.last)};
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
    return stmt::LibInclude{std::string(unquoted_first), unquoted_token_span(text, first), std::string(unquoted_second),
                            unquoted_token_span(text, second)};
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
