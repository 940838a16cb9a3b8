#pragma once

// Where the inline comment of a netlist line begins. The formatter and the statement parser
// read it the same way, so that what the formatter keeps as a comment is never taken for a
// name, and a name is never hidden in what the formatter treats as code.

#include <cstddef>
#include <optional>
#include <string_view>

namespace spice {

struct CodeAndComment {
    std::string_view code;                    // trimmed at the end
    std::optional<std::string_view> comment;  // from the ";" on, trimmed at the end
};

// Splits at the first ";" outside an apostrophe or quotation-mark section.
[[nodiscard]] CodeAndComment split_inline_comment(std::string_view line) noexcept;

// Offset in `code` of its first token that begins with "$" (tokens cut as the formatter cuts
// them, so a quoted section holds white space and a "$" inside it starts nothing), or npos.
// HSPICE, Ngspice and Xyce read such a token and the rest of the line as a comment.
[[nodiscard]] std::size_t dollar_comment_start(std::string_view code) noexcept;

// The line without its inline comment of either kind, trimmed at the end.
[[nodiscard]] std::string_view code_before_comment(std::string_view line) noexcept;

}  // namespace spice
