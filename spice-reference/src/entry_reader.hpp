#pragma once

// The entry reader with its nesting budget as a parameter, so that the budget's boundary can be
// exercised with shallow texts; parse_reference_entry uses ENTRY_NESTING_BUDGET.

#include <cstddef>
#include <string_view>

#include "spice/reference_entry.hpp"

namespace spice::detail {

// Nested arrays and objects read into the record: at most ENTRY_NESTING_BUDGET - 1 levels.
inline constexpr std::size_t ENTRY_NESTING_BUDGET = 128;

[[nodiscard]] ReferenceParseResult read_reference_entry(std::string_view json, std::size_t nesting_budget);

}  // namespace spice::detail
