#pragma once

// Whole-document formatting as the editor asks for it: one edit that replaces the document, or
// none when the text is already formatted.

#include <cstdint>
#include <string_view>
#include <vector>

#include "lsp/protocol.hpp"
#include "spice/format.hpp"

namespace net_vane {

// The default options (those of the command line) with the editor's tab size as the indent;
// a tab size of 0 keeps the default indent.
[[nodiscard]] spice::FormatOptions editor_format_options(std::uint32_t tab_size);

// The position just after the last character: the count of "\n" as the line, and the UTF-16
// units after the last "\n" as the column ("\r" is an ordinary character).
[[nodiscard]] lsp::Position document_end_position(std::string_view text);

// Empty when formatting leaves `text` unchanged byte for byte; otherwise a single edit from
// the document's start to the end of `text` whose new text is the formatted text.
[[nodiscard]] std::vector<lsp::TextEdit> format_edits(std::string_view text, std::uint32_t tab_size);

}  // namespace net_vane
