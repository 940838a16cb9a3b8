// Byte offsets and protocol positions convert into each other without loss: every character
// boundary survives a round trip, every position lands on a boundary inside the text, an
// offset inside a multi-byte character counts as that character's start, a position converts
// as a plain walk over the characters does, the line index of a document agrees with both, and
// the list conversion of diagnostics agrees with the single one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert.hpp"
#include "server/format_edits.hpp"
#include "spice/text.hpp"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool before(const net_vane::lsp::Position& a, const net_vane::lsp::Position& b) {
    return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// Character boundaries as every walk over the text sees them (invalid bytes count one each),
// the text length included.
std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        out.push_back(pos);
        pos += spice::decode_utf8(text, pos).length;
    }
    out.push_back(text.size());
    return out;
}

// The conversion as the protocol describes it, walked character by character from the start.
std::size_t walk_to_position(std::string_view text, std::uint32_t line, std::uint32_t character) {
    std::size_t pos = 0;
    for (std::uint32_t passed = 0; passed < line;) {
        if (pos == text.size()) {
            return text.size();
        }
        if (text[pos] == '\n') {
            ++passed;
        }
        pos += spice::decode_utf8(text, pos).length;
    }
    std::uint64_t units = 0;
    while (pos < text.size() && text[pos] != '\n' && units != character) {
        const spice::DecodedChar decoded = spice::decode_utf8(text, pos);
        units += decoded.code_point > 0xFFFF ? 2 : 1;
        pos += decoded.length;
    }
    return pos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::size_t> starts = boundaries(text);

    // Round trips, in strictly increasing position order.
    std::vector<net_vane::lsp::Position> positions;
    positions.reserve(starts.size());
    for (const std::size_t offset : starts) {
        const net_vane::lsp::Position position = net_vane::offset_to_position(text, offset);
        require(net_vane::position_to_offset(text, position) == offset);
        if (!positions.empty()) {
            require(before(positions.back(), position));
        }
        positions.push_back(position);
    }

    const net_vane::PositionIndex line_index(text);
    // Offsets inside a character count as its start; offsets past the end as the end.
    std::size_t index = 0;
    for (std::size_t offset = 0; offset <= size + 2; ++offset) {
        while (index + 1 < starts.size() && starts[index + 1] <= offset) {
            ++index;
        }
        const net_vane::lsp::Position position = net_vane::offset_to_position(text, offset);
        require(position == positions[index]);
        require(net_vane::position_to_offset(text, position) == starts[index]);
        require(line_index.position(offset) == position);
        require(line_index.offset(position) == starts[index]);
    }

    // The end of the document, as a whole-document edit names it.
    require(net_vane::document_end_position(text) == positions.back());

    // Arbitrary positions, taken from the input's own bytes, land on a boundary in the text.
    const std::uint32_t lines = positions.back().line + 2;
    for (std::size_t i = 0; i + 1 < size && i < 256; i += 2) {
        const std::uint32_t line = data[i] % lines;
        const std::uint32_t character = data[i + 1] < 0xF0 ? data[i + 1] : UINT32_MAX - (data[i + 1] & 0x0F);
        const std::size_t offset = net_vane::position_to_offset(text, line, character);
        require(offset <= size);
        require(std::binary_search(starts.begin(), starts.end(), offset));
        require(offset == walk_to_position(text, line, character));
        // An offset found without clamping reads nothing at or after it: the same position finds
        // it in any text that begins with the same bytes.
        const net_vane::PositionIndex::Resolved resolved = line_index.resolve({line, character});
        require(resolved.offset == offset);
        if (!resolved.clamped) {
            const std::string longer = std::string(text.substr(0, offset)) + "\xC3\xA9z\n";
            require(net_vane::position_to_offset(longer, line, character) == offset);
        }
    }

    // The list conversion places every diagnostic as the single one does.
    std::vector<spice::NetlistDiagnostic> diagnostics;
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
        spice::NetlistDiagnostic diagnostic;
        diagnostic.message = "m";
        diagnostic.span = {std::size_t{data[i]} * 7 % (size + 3), std::size_t{data[i + 1]} * 13 % (size + 3)};
        if (data[i] % 5 == 0) {
            diagnostic.root_span = spice::Span{data[i + 1], data[i]};
        }
        diagnostics.push_back(diagnostic);
    }
    const std::vector<net_vane::lsp::Diagnostic> converted = net_vane::to_lsp_diagnostics(diagnostics, text);
    require(converted.size() == diagnostics.size());
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        const spice::Span span = diagnostics[i].root_span.value_or(diagnostics[i].span);
        require(converted[i].range.start == net_vane::offset_to_position(text, span.start));
        require(converted[i].range.end == net_vane::offset_to_position(text, span.end));
        require(converted[i] == net_vane::to_lsp_diagnostic(text, diagnostics[i]));
    }
    return 0;
}
