/*
 * Turns the formatter's output into the editor's edit list. format_edits formats with options
 * built from the editor's tab size and compares the result byte for byte with the input. When
 * anything changed, it returns one edit that spans from the start of the document to
 * document_end_position, so the editor replaces the whole text.
 */
#include "server/format_edits.hpp"

#include <algorithm>
#include <string>

#include "spice/text.hpp"

namespace net_vane {

spice::FormatOptions editor_format_options(std::uint32_t tab_size) {
    spice::FormatOptions options;
    if (tab_size != 0) options.indent = tab_size;
    return options;
}

lsp::Position document_end_position(std::string_view text) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const std::size_t last_newline = text.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    std::size_t units = 0;
    for (std::size_t pos = line_start; pos < text.size();) {
        const spice::DecodedChar decoded = spice::decode_utf8(text, pos);
        // A code point above U+FFFF takes a surrogate pair in UTF-16, so it adds 2 to the column,
        // while "é" adds 1: "aé😀" after the last newline gives column 4.
        units += decoded.code_point > 0xFFFF ? 2 : 1;
        pos += decoded.length;
    }
    // Positions are 32-bit in the protocol; a longer text saturates instead of wrapping.
    const auto saturate = [](std::size_t value) {
        return static_cast<std::uint32_t>(std::min<std::size_t>(value, UINT32_MAX));
    };
    return {saturate(lines), saturate(units)};
}

std::vector<lsp::TextEdit> format_edits(std::string_view text, std::uint32_t tab_size) {
    std::string formatted = spice::format_document(text, editor_format_options(tab_size));
    if (formatted == text) return {};
    std::vector<lsp::TextEdit> edits;
    edits.push_back(lsp::TextEdit{{{0, 0}, document_end_position(text)}, std::move(formatted)});
    return edits;
}

}  // namespace net_vane
