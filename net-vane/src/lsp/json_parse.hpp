#pragma once

// Parsing of message bodies with a bound on nesting. The JSON library copies, prints and compares
// values recursively, so a value nested deeper than the bound is refused while it is being
// parsed, before it exists as a whole.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

inline constexpr std::size_t max_json_depth = 128;

// The value of `text`, or nothing when it is no JSON text or nests arrays and objects deeper
// than `max_depth` levels.
[[nodiscard]] std::optional<nlohmann::json> parse_json_bounded(std::string_view text,
                                                               std::size_t max_depth = max_json_depth);

}  // namespace net_vane::lsp
