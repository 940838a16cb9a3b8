#pragma once

// Conversions between byte offsets into a UTF-8 text and protocol positions (zero-based line,
// column in UTF-16 code units), and the protocol records built from them. Only "\n" ends a
// line; a "\r" before it is one more character of the line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/protocol.hpp"
#include "spice/span.hpp"

namespace net_vane {

// Offsets past the end are clamped to the text length. An offset inside a multi-byte
// character counts as the start of that character.
[[nodiscard]] lsp::Position offset_to_position(std::string_view text, std::size_t offset);

// Always a character boundary, at most the text length: a column past a line's end gives that
// line's end, a line past the last gives the text length, and a column that falls between
// the two units of a surrogate pair never matches, so it also gives the line's end.
[[nodiscard]] std::size_t position_to_offset(std::string_view text, std::uint32_t line, std::uint32_t character);
[[nodiscard]] std::size_t position_to_offset(std::string_view text, const lsp::Position& position);

// A problem found inside an included file carries `root_span`, the directive in `text`
// through which that file was reached; it is placed there, since its own `span` points into
// the other file's text.
[[nodiscard]] lsp::Diagnostic to_lsp_diagnostic(std::string_view text, spice::NetlistDiagnostic diagnostic);
[[nodiscard]] std::vector<lsp::Diagnostic> to_lsp_diagnostics(std::vector<spice::NetlistDiagnostic> diagnostics,
                                                              std::string_view text);

// Converts offsets and positions of one text as offset_to_position and position_to_offset do,
// without scanning the text from its start each time: a line table finds the line in O(log n)
// (a position's line in O(1)), and a line without multi-byte characters converts its column by
// subtraction. A document keeps one for each of its texts; a diagnostic list, an outline or a
// reference list of a large netlist can hold hundreds of thousands of spans. The text must
// outlive the index.
class PositionIndex {
public:
    explicit PositionIndex(std::string_view text);

    [[nodiscard]] std::string_view text() const noexcept { return text_; }
    [[nodiscard]] lsp::Position position(std::size_t offset) const;
    // {position(span.start), position(span.end)}, with one search of the lines when both ends lie
    // on one line, as nearly every span does: a large outline converts millions of them.
    [[nodiscard]] lsp::Range range(spice::Span span) const;

    // The offset of a position and whether the walk that finds it stopped at a line end or the
    // text's end before it reached the column (`clamped`). An offset that is not clamped depends
    // only on the text before it; a clamped one also on the byte at it (or on the text ending).
    struct Resolved {
        std::size_t offset = 0;
        bool clamped = false;
    };
    [[nodiscard]] Resolved resolve(const lsp::Position& position) const;
    [[nodiscard]] std::size_t offset(const lsp::Position& position) const { return resolve(position).offset; }

private:
    [[nodiscard]] std::size_t line_end(std::size_t line) const;
    // The line holding `offset` (at most the text's length), and its position there.
    [[nodiscard]] std::size_t line_of(std::size_t offset) const;
    [[nodiscard]] lsp::Position position_on_line(std::size_t line, std::size_t offset) const;

    std::string_view text_;
    std::vector<std::size_t> line_starts_;
    std::vector<bool> multibyte_lines_;  // lines that hold a byte of a multi-byte character
};

// to_lsp_diagnostic against the text of `index`.
[[nodiscard]] lsp::Diagnostic to_lsp_diagnostic(const PositionIndex& index, spice::NetlistDiagnostic diagnostic);

[[nodiscard]] lsp::Location make_location(const std::string& uri, std::string_view text, std::size_t start,
                                          std::size_t end);

}  // namespace net_vane
