#pragma once

// ngspice's command scripts: the lines between a `.control` line and the `.endc` line after it
// are commands for the simulator's shell («let run = 0», «meas tran …»), not circuit lines.
// The analysis takes no statement and reports no problem from them, and the formatter leaves
// them as written. A `.control` without its `.endc` runs to the end of the text.

#include <cstdint>
#include <string_view>
#include <vector>

#include "spice/span.hpp"

namespace spice {

enum class ScriptMark : std::uint8_t { None, Control, Endc };

// Whether a physical line is a `.control` or an `.endc` line, its keyword read as the statement
// parser reads directive keywords: after leading white space and every leading ".", the first
// token, without regard to ASCII case («. CONTROL» and «..endc» count).
[[nodiscard]] ScriptMark script_mark(std::string_view line) noexcept;

// The command scripts of a text, in text order: each from the start of the line after a
// `.control` line to the start of the `.endc` line that ends it, or to the end of the text.
// Lines are split at "\n".
[[nodiscard]] std::vector<Span> control_scripts(std::string_view text);

// Whether `offset` lies inside one of `scripts` (as `control_scripts` gives them).
[[nodiscard]] bool in_control_script(const std::vector<Span>& scripts, std::size_t offset) noexcept;

}  // namespace spice
