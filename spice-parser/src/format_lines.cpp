// Lines, line kinds and statement groups of the formatter.

#include <cstring>

#include "format_internal.hpp"

namespace spice::format_detail {

// Skips leading white space one character at a time; `white_space_at` measures each character, so
// a multi-byte white-space character is stepped over whole. Returns a view into the same text,
// which is empty when the text holds only white space.
std::string_view trim_start_fast(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t ws = white_space_at(text, pos);
        if (ws == 0) {
            break;
        }
        pos += ws;
    }
    return text.substr(pos);
}

// Walks back over ASCII white space only. At the first byte at or above 0x80, the prefix up to
// there goes to `trim_end` instead of being judged byte by byte.
std::string_view trim_end_fast(std::string_view text) noexcept {
    std::size_t end = text.size();
    while (end > 0) {
        const auto b = static_cast<unsigned char>(text[end - 1]);
        if (b >= 0x80) {
            return trim_end(text.substr(0, end));
        }
        if (!is_ascii_white_space(b)) {
            break;
        }
        --end;
    }
    return text.substr(0, end);
}

// The kind depends only on the first non-white byte. An empty or all-white line is BlankLine.
FormatLineKind classify_format_line(std::string_view line) noexcept {
    const std::string_view rest = trim_start_fast(line);
    if (rest.empty()) {
        return FormatLineKind::BlankLine;
    }
    const char c = rest[0];
    switch (c) {
        case '*':
        case '$':
        case ';':
            return FormatLineKind::CommentLine;
        case '+':
            return FormatLineKind::ContinuationLine;
        case '.':
            return FormatLineKind::DirectiveLine;
        // A minus sign starts a DataLine only when a digit or dot follows: "-1.5" and "-.5" are
        // data, while "-x" and a lone "-" are OtherLine.
        case '-':
            return (rest.size() > 1 && (is_ascii_digit(rest[1]) || rest[1] == '.')) ? FormatLineKind::DataLine
                                                                                    : FormatLineKind::OtherLine;
        default:
            break;
    }
    if (is_ascii_digit(c)) {
        return FormatLineKind::DataLine;
    }
    return is_ascii_letter(c) ? FormatLineKind::ElementLine : FormatLineKind::OtherLine;
}

// Callers pass continuation lines, whose trimmed text starts with "+". For example, "  +  R1 1 2"
// gives "R1 1 2".
std::string_view continuation_piece(std::string_view line) noexcept {
    const std::string_view rest = trim_start_fast(line);
    return trim_start_fast(rest.substr(1));
}

// A position at or past the end marks the scanner done. A final "\n" therefore adds no empty line:
// for "a\n", the first line's next is 2, which equals the size.
void LineScanner::load(std::size_t pos) noexcept {
    if (pos >= text_.size()) {
        has_line_ = false;
        return;
    }
    has_line_ = true;
    const char* const base = text_.data();
    const void* const newline = std::memchr(base + pos, '\n', text_.size() - pos);
    const std::size_t end =
        newline == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(newline) - base);
    std::size_t content_end = end;
    // Drops one "\r" before the newline, so CRLF text yields the same line text as LF text.
    if (content_end > pos && base[content_end - 1] == '\r') {
        --content_end;
    }
    line_.text = text_.substr(pos, content_end - pos);
    line_.kind = classify_format_line(line_.text);
    line_.next = newline == nullptr ? text_.size() : end + 1;
}

// Consumes the first line and every continuation line right after it. On return the scanner stands
// on the first line that is not a continuation.
StatementGroup read_statement_group(LineScanner& scanner) noexcept {
    StatementGroup group;
    if (scanner.peek().kind == FormatLineKind::ContinuationLine) {
        group.lines = scanner;
        // An orphan group starts with its line count at 0 and an empty view at the line's start.
        // The loop below then counts the leading continuation line itself and stretches `bytes`
        // from that address.
        group.first = "+";
        group.kind = FormatLineKind::OtherLine;
        group.orphan = true;
        group.bytes = scanner.peek().text.substr(0, 0);
    } else {
        group = read_single_line_group(scanner);
    }
    const char* const start = group.bytes.data();
    while (!scanner.done() && scanner.peek().kind == FormatLineKind::ContinuationLine) {
        const std::string_view line = scanner.peek().text;
        // `bytes` is rebuilt from the first line's start to the end of the current line, so it
        // spans the line endings between the lines too.
        group.bytes = std::string_view(start, static_cast<std::size_t>(line.data() + line.size() - start));
        ++group.line_count;
        scanner.advance();
    }
    return group;
}

StatementGroup read_single_line_group(LineScanner& scanner) noexcept {
    StatementGroup group;
    // The scanner is copied before it advances, so `group.lines` still points at the group's first
    // line.
    group.lines = scanner;
    group.first = scanner.peek().text;
    group.kind = scanner.peek().kind;
    group.line_count = 1;
    group.bytes = group.first;
    scanner.advance();
    return group;
}

}  // namespace spice::format_detail
