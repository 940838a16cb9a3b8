#pragma once

// The roads of the symbol build inside the library: an included file's table is kept without
// its diagnostics, and the document analysis finds the root's unknown models itself, after the
// included files are known, so that it can keep only the first of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "spice/symbols.hpp"

namespace spice {

enum class SymbolDiagnostics : std::uint8_t { All, WithoutUnknownModels, None };

[[nodiscard]] SymbolBuild build_symbols(const std::vector<SpannedStatement>& statements, bool extracted,
                                        SymbolDiagnostics diagnostics);

// The unknown-model warnings of `table` that the document analysis keeps, which are those
// check_unknown_models gives less the ones whose quoted name `defined_elsewhere` (or the table
// itself) defines: the first `keep` of them by position, in that order; adds the number of the
// others to `omitted`.
[[nodiscard]] std::vector<NetlistDiagnostic> first_unknown_models(
    const SymbolTable& table, const std::function<bool(std::string_view)>& defined_elsewhere, std::size_t keep,
    std::size_t& omitted);

}  // namespace spice
