#pragma once

// The roads of the symbol build inside the library: an included file's table is kept without
// its diagnostics, and the document analysis finds the root's unknown models itself, after the
// included files are known, so that it can keep only the first of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "spice/symbols.hpp"

namespace spice {

enum class SymbolDiagnostics : std::uint8_t { All, WithoutUnknownModels, None };

[[nodiscard]] SymbolBuild build_symbols(const std::vector<SpannedStatement>& statements, bool extracted,
                                        SymbolDiagnostics diagnostics);

// How many statements of each sort a build will see, or more: the sizes its lists are made for.
struct SymbolCounts {
    std::size_t definitions = 0;  // .subckt, .model, .param
    std::size_t elements = 0;
    std::size_t references = 0;  // elements with a model or subcircuit
};

class SymbolBuilder;

// The same build as build_symbols, fed one statement at a time in text order, so that the
// statements need not all be held at once: each may go as soon as it was added. The names of
// elements are kept as views of `text`, the document the statements were read from.
class StreamedSymbolBuild {
public:
    StreamedSymbolBuild(std::string_view text, bool extracted, SymbolDiagnostics diagnostics,
                        const SymbolCounts& bounds);
    StreamedSymbolBuild(const StreamedSymbolBuild&) = delete;
    StreamedSymbolBuild& operator=(const StreamedSymbolBuild&) = delete;
    ~StreamedSymbolBuild();

    void add(const SpannedStatement& statement);
    [[nodiscard]] SymbolBuild finish() &&;

private:
    std::unique_ptr<SymbolBuilder> builder_;
};

// The unknown-model warnings of `table` that the document analysis keeps, which are those
// check_unknown_models gives less the ones whose quoted name `defined_elsewhere` (or the table
// itself) defines: the first `keep` of them by position, in that order; adds the number of the
// others to `omitted`.
[[nodiscard]] std::vector<NetlistDiagnostic> first_unknown_models(
    const SymbolTable& table, const std::function<bool(std::string_view)>& defined_elsewhere, std::size_t keep,
    std::size_t& omitted);

}  // namespace spice
