#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "spice/span.hpp"

namespace spice {

// The statement head at the start of a line: ".word" lower-cased for a directive, the
// upper-cased first letter for an element.
struct HoverToken {
    std::string text;
    Span span;
    bool is_element = false;
    friend bool operator==(const HoverToken&, const HoverToken&) = default;
};

// Pure and reentrant; the token owns its text.
[[nodiscard]] std::optional<HoverToken> hover_token(std::string_view text, std::size_t offset);

}  // namespace spice
