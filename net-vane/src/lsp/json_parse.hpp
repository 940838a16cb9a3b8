#pragma once

// Parsing of message bodies with a bound on nesting. The JSON library copies, prints and compares
// values recursively, so a value nested deeper than the bound is refused while it is being
// parsed, before it exists as a whole.
//
// The reader accepts exactly what the library's strict parser accepts and builds the same value:
// RFC 8259 JSON in UTF-8, a leading byte order mark skipped, a NUL byte after the value ending
// the input, integers as signed (with a minus) or unsigned 64-bit numbers and as floating point
// beyond that, floating-point values that overflow refused, and a repeated object member keeping
// its last value. It differs in speed only: the runs of a string between escapes are found a word
// at a time and copied whole, so a message carrying a document of many megabytes is not read
// one character at a time.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// The value of `text`, or nothing when it is no JSON text or nests arrays and objects deeper
// than `max_depth` levels. The reader recurses once per level, so `max_depth` also bounds its
// use of the stack.
// Reads `text` during the call only and returns a value of its own. Reentrant while no thread
// changes the C locale, whose decimal point it reads for the numbers it converts as the
// library does.
[[nodiscard]] std::optional<nlohmann::json> parse_json_bounded(std::string_view text,
                                                               std::size_t max_depth = MAX_JSON_DEPTH);

}  // namespace net_vane::lsp
