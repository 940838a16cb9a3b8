#pragma once

// Pieces of the netlist formatter, shared by its source files and its tests. Everything here
// works on views into the caller's text; nothing allocates per line or per token.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inline_comment.hpp"
#include "spice/format.hpp"
#include "spice/text.hpp"

namespace spice::format_detail {

enum class FormatLineKind : std::uint8_t {
    BlankLine,
    CommentLine,
    ContinuationLine,
    DirectiveLine,
    DataLine,
    ElementLine,
    OtherLine,
};

[[nodiscard]] constexpr bool is_ascii_white_space(unsigned char b) noexcept {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// Byte length of the white-space character at `pos` (0 when there is none); ASCII fast path.
[[nodiscard]] inline std::size_t white_space_at(std::string_view text, std::size_t pos) noexcept {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        return is_ascii_white_space(b) ? 1 : 0;
    }
    return white_space_length_at(text, pos);
}

[[nodiscard]] std::string_view trim_start_fast(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_end_fast(std::string_view text) noexcept;

[[nodiscard]] FormatLineKind classify_format_line(std::string_view line) noexcept;

// A continuation line less its leading white space, one "+" and the white space after it.
[[nodiscard]] std::string_view continuation_piece(std::string_view line) noexcept;

using spice::CodeAndComment;
using spice::split_inline_comment;

struct FormatToken {
    std::string_view text;
    std::size_t chars = 0;  // characters; an invalid UTF-8 byte counts as one
};

// Calls `on_token(FormatToken)` for every token of `code`, left to right. A quote opens a
// section in which white space belongs to the token; an unclosed quote runs to the end. The
// callback returns false to stop early; the function then returns false.
template <class OnToken>
bool tokenize_format_line(std::string_view code, OnToken&& on_token) {
    const std::size_t size = code.size();
    std::size_t pos = 0;
    while (pos < size) {
        // Skip white space between tokens.
        while (pos < size) {
            const std::size_t ws = white_space_at(code, pos);
            if (ws == 0) {
                break;
            }
            pos += ws;
        }
        if (pos >= size) {
            break;
        }
        const std::size_t start = pos;
        std::size_t chars = 0;
        char quote = 0;
        while (pos < size) {
            const auto b = static_cast<unsigned char>(code[pos]);
            std::size_t length = 1;
            if (b >= 0x80) {
                const DecodedChar decoded = decode_utf8(code, pos);
                if (quote == 0 && is_white_space(decoded.code_point)) {
                    break;
                }
                length = decoded.length;
            } else if (quote != 0) {
                if (static_cast<char>(b) == quote) {
                    quote = 0;
                }
            } else if (is_ascii_white_space(b)) {
                break;
            } else if (b == '\'' || b == '"') {
                quote = static_cast<char>(b);
            }
            pos += length;
            ++chars;
        }
        if (!on_token(FormatToken{code.substr(start, pos - start), chars})) {
            return false;
        }
    }
    return true;
}

// One physical line: its text without the line ending, its kind, and where the next one starts.
struct FormatLine {
    std::string_view text;
    FormatLineKind kind = FormatLineKind::BlankLine;
    std::size_t next = 0;
};

// Walks the lines of a text. Plain value: copy it to come back to a position.
class LineScanner {
public:
    LineScanner() = default;
    explicit LineScanner(std::string_view text) noexcept : text_(text) { load(0); }

    [[nodiscard]] bool done() const noexcept { return !has_line_; }
    [[nodiscard]] const FormatLine& peek() const noexcept { return line_; }
    void advance() noexcept { load(line_.next); }

private:
    void load(std::size_t pos) noexcept;

    std::string_view text_;
    FormatLine line_;
    bool has_line_ = false;
};

// A statement group: its first line and the continuation lines right after it, all as
// written. An orphan group has no first line of its own; its lines are all continuations.
struct StatementGroup {
    std::string_view first;  // "+" for an orphan group
    FormatLineKind kind = FormatLineKind::OtherLine;
    bool orphan = false;
    LineScanner lines;           // positioned at the group's first physical line
    std::size_t line_count = 0;  // physical lines
    std::string_view bytes;      // from the first line's start to the last line's end
};

// Reads the group that starts at the scanner's line (not blank, not a comment).
[[nodiscard]] StatementGroup read_statement_group(LineScanner& scanner) noexcept;

// The scanner's line alone as a group, whatever lines follow it (not blank, not a comment,
// not a continuation line).
[[nodiscard]] StatementGroup read_single_line_group(LineScanner& scanner) noexcept;

// A group is written line for line, as it stands, when joining or re-wrapping it would change
// what it means or lose a comment: a "$" comment token, an inline ";" comment before its last
// line, or a numerical device model whose "+" lines are cards of their own.
[[nodiscard]] bool keeps_lines_as_written(const StatementGroup& group);

// Hands every token of the group's statement to `on_token(FormatToken, bool is_keyword)`; a
// directive keyword comes without its dot. Returns the statement's inline comment.
template <class OnToken>
std::optional<std::string_view> for_each_statement_token(const StatementGroup& group, OnToken&& on_token);

// The formatted text being written: a string filled through a cursor, so that the many short
// pieces (tokens, single spaces) cost no library call each. `finish` cuts it to what was written.
class OutputBuffer {
public:
    OutputBuffer(std::string& text, std::size_t expected);

    void put(std::string_view piece) {
        const std::size_t size = piece.size();
        reserve(size);
        if (size <= 16) {
            for (std::size_t i = 0; i < size; ++i) {
                cursor_[i] = piece[i];
            }
        } else {
            std::memcpy(cursor_, piece.data(), size);
        }
        cursor_ += size;
    }
    void put(char c) {
        reserve(1);
        *cursor_++ = c;
    }
    void put_spaces(std::size_t count) {
        reserve(count);
        if (count <= 16) {
            for (std::size_t i = 0; i < count; ++i) {
                cursor_[i] = ' ';
            }
        } else {
            std::memset(cursor_, ' ', count);
        }
        cursor_ += count;
    }
    // Takes back the last `count` bytes written.
    void drop(std::size_t count) noexcept { cursor_ -= count; }
    [[nodiscard]] char* cursor() noexcept { return cursor_; }
    void finish() { text_.resize(static_cast<std::size_t>(cursor_ - text_.data())); }

private:
    void reserve(std::size_t count) {
        if (static_cast<std::size_t>(end_ - cursor_) < count) {
            grow(count);
        }
    }
    void grow(std::size_t count);

    std::string& text_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
};

// wrap_statement, one token at a time, appending the lines to `out`.
class StatementWrapper {
public:
    struct Settings {
        std::size_t limit = 120;
        std::size_t indent = 2;
        DirectiveCase directive_case = DirectiveCase::Upper;
        std::string_view line_ending = "\n";
    };

    // `widths` holds the run's column widths in bytes; empty means no pad widths.
    StatementWrapper(OutputBuffer& out, const Settings& settings, const std::vector<std::uint32_t>& widths) noexcept;

    void add(FormatToken token, bool is_keyword);
    void finish(std::optional<std::string_view> comment);

private:
    void write_token(FormatToken token, bool is_keyword);
    [[nodiscard]] std::size_t pad_width(std::size_t index) const noexcept;

    OutputBuffer& out_;
    const Settings& settings_;
    const std::vector<std::uint32_t>& widths_;
    std::size_t index_ = 0;
    std::size_t line_chars_ = 0;
    std::size_t trailing_pad_ = 0;
    bool wrapped_ = false;
};

// ---- template definitions ----

template <class OnToken>
std::optional<std::string_view> for_each_statement_token(const StatementGroup& group, OnToken&& on_token) {
    std::optional<std::string_view> first_comment;
    std::optional<std::string_view> piece_comment;
    LineScanner lines = group.lines;
    std::size_t remaining = group.line_count;
    if (group.orphan) {
        on_token(FormatToken{group.first, 1}, false);
    } else {
        const CodeAndComment split = split_inline_comment(group.first);
        first_comment = split.comment;
        const std::string_view code = trim_start_fast(split.code);
        if (group.kind == FormatLineKind::DirectiveLine) {
            bool first = true;
            tokenize_format_line(code.substr(1), [&](FormatToken token) {
                on_token(token, first);
                first = false;
                return true;
            });
            if (first) {
                on_token(FormatToken{code.substr(0, 1), 1}, false);
            }
        } else {
            tokenize_format_line(code, [&](FormatToken token) {
                on_token(token, false);
                return true;
            });
        }
        lines.advance();
        --remaining;
    }
    for (; remaining > 0; --remaining, lines.advance()) {
        const CodeAndComment split = split_inline_comment(continuation_piece(lines.peek().text));
        if (split.comment) {
            piece_comment = split.comment;
        }
        tokenize_format_line(split.code, [&](FormatToken token) {
            on_token(token, false);
            return true;
        });
    }
    return first_comment ? first_comment : piece_comment;
}

}  // namespace spice::format_detail
