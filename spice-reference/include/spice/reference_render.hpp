#pragma once

#include <string>

#include "spice/dialect.hpp"
#include "spice/reference_entry.hpp"

namespace spice {

// The Markdown of a hover: heading with name and summary, the requested dialect's display
// name, the syntax in a fenced block, then the parameter table, the examples and the dialect
// notes when the entry has them. Only "|" in parameter descriptions is escaped. Pure and
// reentrant.
[[nodiscard]] std::string render_reference(const ReferenceEntry& entry, Dialect dialect);

}  // namespace spice
