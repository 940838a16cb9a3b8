#pragma once

// The Markdown of a hover: the reference entry of the line's statement head when there is one,
// otherwise a summary of the name under the cursor, defined in this file or in an included one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spice/dialect.hpp"
#include "spice/hover_token.hpp"
#include "spice/includes.hpp"
#include "spice/symbols.hpp"

namespace net_vane {

// The line holding `offset`, without its "\n" (a "\r" before it stays). The offset may come from
// an analysis of an older text: past the end it counts as the end, and inside a character it
// counts as that character's start.
[[nodiscard]] std::string_view line_at(std::string_view text, std::size_t offset);

// The ports of a ".subckt" line: its words after the directive and the name, up to the first
// word holding "=".
[[nodiscard]] std::vector<std::string> port_words(std::string_view line);

// The summary of the name at `offset`: a model or parameter line, or a subcircuit's ports, from
// this document's table, else, for an element's own name, from an included definition.
// `symbols` and `includes` may describe an older `text`.
[[nodiscard]] std::optional<std::string> symbol_summary(std::string_view text, std::size_t offset,
                                                        const spice::SymbolTable& symbols,
                                                        const spice::IncludeContext& includes);

// The reference text of `token` in `dialect`, else the symbol summary at `offset`.
[[nodiscard]] std::optional<std::string> hover_markdown(const spice::HoverToken& token, spice::Dialect dialect,
                                                        std::string_view text, std::size_t offset,
                                                        const spice::SymbolTable& symbols,
                                                        const spice::IncludeContext& includes);

}  // namespace net_vane
