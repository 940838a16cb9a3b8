#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace spice {

enum class Dialect : std::uint8_t { Hspice = 0, Ngspice = 1, Ltspice = 2 };

enum class AnalysisMode : std::uint8_t { Auto = 0, Full = 1, Extracted = 2 };

// The texts returned below are static: valid for the whole run, readable from any thread.

// "hspice", "ngspice", "ltspice": the setting value, the reference-store key and the form
// used in log messages.
[[nodiscard]] std::string_view dialect_setting_text(Dialect dialect) noexcept;
// "HSPICE", "Ngspice", "LTspice": used only in hover Markdown.
[[nodiscard]] std::string_view dialect_display_name(Dialect dialect) noexcept;
[[nodiscard]] std::string_view analysis_mode_setting_text(AnalysisMode mode) noexcept;

// The three setting parsers trim Unicode white space and fold ASCII case before comparing.
[[nodiscard]] std::optional<Dialect> parse_dialect(std::string_view text);
[[nodiscard]] Dialect parse_dialect_or_default(std::string_view text);
[[nodiscard]] AnalysisMode parse_analysis_mode(std::string_view text);

}  // namespace spice
