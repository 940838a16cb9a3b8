#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spice {

enum class DirectiveCase : std::uint8_t { Upper = 0, Lower = 1, Preserve = 2 };

struct FormatOptions {
    std::uint64_t indent = 2;
    std::uint64_t max_width = 120;  // the limit applied is max(20, max_width)
    DirectiveCase directive_case = DirectiveCase::Upper;
    bool align = true;
};

// Formats a whole netlist text. Pure, never fails, reentrant: it reads `text` only during the
// call, and any number of calls may run at once on any threads.
[[nodiscard]] std::string format_document(std::string_view text, const FormatOptions& options);

}  // namespace spice
