// Conversions between byte offsets and protocol positions, and the protocol records built from
// them (diagnostics, locations).

#include "convert.hpp"

#include <algorithm>
#include <utility>

#include "spice/text.hpp"

namespace net_vane {

namespace {

// A code point above U+FFFF needs a surrogate pair in UTF-16, so it takes two columns. For
// example, U+1F600 counts 2 and U+00E9 counts 1.
std::uint32_t utf16_units(char32_t code_point) noexcept { return code_point > 0xFFFF ? 2 : 1; }

// Columns are 32-bit in the protocol; a longer line saturates instead of wrapping.
std::uint32_t saturate(std::size_t value) noexcept {
    return static_cast<std::uint32_t>(std::min<std::size_t>(value, UINT32_MAX));
}

// UTF-16 units of the whole characters between `line_start` and `offset`; a character that
// `offset` cuts is not counted.
std::size_t columns_between(std::string_view text, std::size_t line_start, std::size_t offset) {
    std::size_t units = 0;
    std::size_t pos = line_start;
    while (pos < offset) {
        const spice::DecodedChar decoded = spice::decode_utf8(text, pos);
        // For example, offset 1 inside a two-byte "é" at the line start gives column 0.
        if (pos + decoded.length > offset) break;
        units += utf16_units(decoded.code_point);
        pos += decoded.length;
    }
    return units;
}

lsp::Diagnostic convert(spice::NetlistDiagnostic diagnostic, const PositionIndex& index) {
    const spice::Span span = diagnostic.root_span.value_or(diagnostic.span);
    lsp::Diagnostic result;
    result.range = {index.position(span.start), index.position(span.end)};
    // Any severity other than Error becomes a Warning.
    result.severity = diagnostic.severity == spice::Severity::Error ? lsp::DiagnosticSeverity::Error
                                                                    : lsp::DiagnosticSeverity::Warning;
    result.code = std::move(diagnostic.code);
    result.message = std::move(diagnostic.message);
    return result;
}

}  // namespace

// Records a start for every line, including the empty line after a trailing newline and the single
// line of an empty text, so line_starts_ is never empty. For example, "a\nb\n" gives starts 0, 2
// and 4.
PositionIndex::PositionIndex(std::string_view text) : text_(text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        line_starts_.push_back(start);
        // A line is flagged when any of its bytes has the high bit set. Only flagged lines are
        // walked character by character; the others convert by subtraction.
        multibyte_lines_.push_back(std::any_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                                               text.begin() + static_cast<std::ptrdiff_t>(end),
                                               [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }));
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
}

std::size_t PositionIndex::line_end(std::size_t line) const {
    // The newline itself is excluded, so the end is one before the next line's start. The last
    // line ends at the text's end.
    return line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : text_.size();
}

std::size_t PositionIndex::line_of(std::size_t offset) const {
    // The last line start at or before the offset.
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    return static_cast<std::size_t>(after - line_starts_.begin()) - 1;
}

lsp::Position PositionIndex::position_on_line(std::size_t line, std::size_t offset) const {
    const std::size_t columns =
        multibyte_lines_[line] ? columns_between(text_, line_starts_[line], offset) : offset - line_starts_[line];
    return {saturate(line), saturate(columns)};
}

lsp::Position PositionIndex::position(std::size_t offset) const {
    const std::size_t clamped = std::min(offset, text_.size());
    return position_on_line(line_of(clamped), clamped);
}

lsp::Range PositionIndex::range(spice::Span span) const {
    const std::size_t start = std::min(span.start, text_.size());
    const std::size_t end = std::min(span.end, text_.size());
    const std::size_t line = line_of(start);
    // The end is on the same line when it is at or after this line's start and before the next
    // line's start, or when this is the last line. Otherwise position(end) searches the lines a
    // second time.
    const bool same_line =
        end >= line_starts_[line] && (line + 1 == line_starts_.size() || end < line_starts_[line + 1]);
    return {position_on_line(line, start), same_line ? position_on_line(line, end) : position(end)};
}

PositionIndex::Resolved PositionIndex::resolve(const lsp::Position& position) const {
    // A line past the last gives the text's end, marked clamped.
    if (position.line >= line_starts_.size()) return {text_.size(), true};
    const std::size_t start = line_starts_[position.line];
    const std::size_t end = line_end(position.line);
    if (!multibyte_lines_[position.line]) {
        // For example, column 5 on "abc" (start 0, end 3) gives offset 3, clamped.
        if (position.character <= end - start) return {start + position.character, false};
        return {end, true};
    }
    // As position_to_offset walks it, from the line start.
    std::size_t pos = start;
    // Held in 64 bits so that adding two units for a surrogate pair cannot wrap back onto a column
    // near UINT32_MAX.
    std::uint64_t units = 0;
    // A column that falls between the two halves of a surrogate pair is jumped over and never
    // equals `units`. The walk then runs on to the line end and reports it as clamped.
    while (pos < end && units != position.character) {
        const spice::DecodedChar decoded = spice::decode_utf8(text_, pos);
        units += utf16_units(decoded.code_point);
        pos += decoded.length;
    }
    return {pos, units != position.character};
}

lsp::Position offset_to_position(std::string_view text, std::size_t offset) {
    const std::size_t clamped = std::min(offset, text.size());
    const std::string_view before = text.substr(0, clamped);
    // Counts the newlines before the offset, scanning from the text's start on every call.
    const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    return {saturate(line), saturate(columns_between(text, line_start, clamped))};
}

std::size_t position_to_offset(std::string_view text, std::uint32_t line, std::uint32_t character) {
    std::size_t line_start = 0;
    for (std::uint32_t passed = 0; passed < line; ++passed) {
        const std::size_t newline = text.find('\n', line_start);
        // A line past the last one gives the text's length.
        if (newline == std::string_view::npos) return text.size();
        line_start = newline + 1;
    }
    std::size_t pos = line_start;
    std::uint64_t units = 0;
    // The walk stops at the newline rather than past it, so a column beyond the line's end gives
    // that line's end.
    while (pos < text.size() && text[pos] != '\n' && units != character) {
        const spice::DecodedChar decoded = spice::decode_utf8(text, pos);
        units += utf16_units(decoded.code_point);
        pos += decoded.length;
    }
    return pos;
}

std::size_t position_to_offset(std::string_view text, const lsp::Position& position) {
    return position_to_offset(text, position.line, position.character);
}

lsp::Diagnostic to_lsp_diagnostic(std::string_view text, spice::NetlistDiagnostic diagnostic) {
    // Builds a whole line table for one diagnostic. A list converted through to_lsp_diagnostics
    // shares a single index instead.
    return convert(std::move(diagnostic), PositionIndex(text));
}

lsp::Diagnostic to_lsp_diagnostic(const PositionIndex& index, spice::NetlistDiagnostic diagnostic) {
    return convert(std::move(diagnostic), index);
}

std::vector<lsp::Diagnostic> to_lsp_diagnostics(std::vector<spice::NetlistDiagnostic> diagnostics,
                                                std::string_view text) {
    std::vector<lsp::Diagnostic> result;
    // An empty list never scans the text to build an index.
    if (diagnostics.empty()) return result;
    const PositionIndex index(text);
    result.reserve(diagnostics.size());
    for (auto& diagnostic : diagnostics) result.push_back(convert(std::move(diagnostic), index));
    return result;
}

lsp::Location make_location(const std::string& uri, std::string_view text, std::size_t start, std::size_t end) {
    // Each end is converted by its own scan from the text's start.
    return {uri, {offset_to_position(text, start), offset_to_position(text, end)}};
}

}  // namespace net_vane
