/*
 * Maps the dialect and analysis-mode settings between their enum values and their setting texts,
 * and gives each dialect a display name. Parsing walks a small table and compares the text with
 * each entry without regard to ASCII case. parse_dialect reports unknown text as nothing, while
 * parse_dialect_or_default and parse_analysis_mode fall back to Hspice and Auto.
 */
#include "spice/dialect.hpp"

#include <array>
#include <utility>

#include "spice/text.hpp"

namespace spice {

namespace {

constexpr std::array<std::pair<std::string_view, Dialect>, 3> DIALECT_TEXTS{{
    {"hspice", Dialect::Hspice},
    {"ngspice", Dialect::Ngspice},
    {"ltspice", Dialect::Ltspice},
}};

constexpr std::array<std::pair<std::string_view, AnalysisMode>, 3> MODE_TEXTS{{
    {"auto", AnalysisMode::Auto},
    {"full", AnalysisMode::Full},
    {"extracted", AnalysisMode::Extracted},
}};

// The setting texts are all lower-case ASCII, so comparing without regard to ASCII case is the
// same as lower-casing the trimmed text and comparing exactly.
template <typename Value, std::size_t N>
std::optional<Value> match_setting(std::string_view text,
                                   const std::array<std::pair<std::string_view, Value>, N>& table) {
    // Surrounding white space is trimmed before the comparison, so « NgSpice » gives Ngspice.
    const std::string_view trimmed = trim(text);
    for (const auto& [setting, value] : table) {
        if (equals_ignore_ascii_case(trimmed, setting)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view dialect_setting_text(Dialect dialect) noexcept {
    // Hspice falls through to the return after the switch, so a value outside the enumerators also
    // gets "hspice".
    switch (dialect) {
        case Dialect::Ngspice:
            return "ngspice";
        case Dialect::Ltspice:
            return "ltspice";
        case Dialect::Hspice:
            break;
    }
    return "hspice";
}

std::string_view dialect_display_name(Dialect dialect) noexcept {
    // Any value without its own case gets "HSPICE" after the switch.
    switch (dialect) {
        case Dialect::Ngspice:
            return "Ngspice";
        case Dialect::Ltspice:
            return "LTspice";
        case Dialect::Hspice:
            break;
    }
    return "HSPICE";
}

std::string_view analysis_mode_setting_text(AnalysisMode mode) noexcept {
    // Auto, and any value outside the enumerators, falls through to "auto".
    switch (mode) {
        case AnalysisMode::Full:
            return "full";
        case AnalysisMode::Extracted:
            return "extracted";
        case AnalysisMode::Auto:
            break;
    }
    return "auto";
}

std::optional<Dialect> parse_dialect(std::string_view text) { return match_setting(text, DIALECT_TEXTS); }

// Empty or unrecognised text gives Hspice.
Dialect parse_dialect_or_default(std::string_view text) { return parse_dialect(text).value_or(Dialect::Hspice); }

AnalysisMode parse_analysis_mode(std::string_view text) {
    // Empty or unrecognised text gives Auto, and there is no optional form for modes.
    return match_setting(text, MODE_TEXTS).value_or(AnalysisMode::Auto);
}

}  // namespace spice
