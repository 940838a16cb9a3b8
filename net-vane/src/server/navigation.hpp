#pragma once

// Go-to-definition, find-references and the document outline, computed from one document's
// text, symbol table and included documents.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert.hpp"
#include "lsp/protocol.hpp"
#include "lsp/protocol_writer.hpp"
#include "server/occurrence_index.hpp"
#include "spice/includes.hpp"
#include "spice/symbols.hpp"

namespace net_vane {

// The protocol SymbolKind of each NameKind, indexed by its value.
inline constexpr std::array<lsp::SymbolKind, 4> SYMBOL_KIND_TABLE{
    lsp::SymbolKind::Namespace,  // Subckt
    lsp::SymbolKind::Class,      // Model
    lsp::SymbolKind::Variable,   // Param
    lsp::SymbolKind::Field,      // Instance
};

// Up to two kinds, in search order.
struct KindList {
    std::array<spice::NameKind, 2> kinds;
    std::size_t count;
    [[nodiscard]] constexpr const spice::NameKind* begin() const noexcept { return kinds.data(); }
    [[nodiscard]] constexpr const spice::NameKind* end() const noexcept { return kinds.data() + count; }
};

// The kinds whose definitions and references belong to an occurrence of a kind, indexed by its
// value: a model name may equally name a subcircuit, because element lines refer to both.
inline constexpr std::array<KindList, 4> RELATED_KINDS{{
    {{spice::NameKind::Subckt, spice::NameKind::Subckt}, 1},
    {{spice::NameKind::Model, spice::NameKind::Subckt}, 2},
    {{spice::NameKind::Param, spice::NameKind::Param}, 1},
    {{spice::NameKind::Instance, spice::NameKind::Instance}, 1},
}};

// The first of: the file an include directive at `offset` names (its top, or the header of the
// named library section), the local definition of the name at `offset`, its definition in an
// included document, its first reference. Nothing when none applies or when a path cannot be
// written as a "file" URL. Without `includes` the include steps are skipped.
[[nodiscard]] std::optional<lsp::Location> find_definition(const std::string& uri, std::string_view text,
                                                           const spice::SymbolTable& symbols, std::size_t offset,
                                                           const spice::IncludeContext* includes);
// The same, converting positions with the document's own line index (`index` of its text) and
// finding the name at `offset` with the table's occurrence index.
[[nodiscard]] std::optional<lsp::Location> find_definition(const std::string& uri, const PositionIndex& index,
                                                           const spice::SymbolTable& symbols,
                                                           const OccurrenceIndex& occurrences, std::size_t offset,
                                                           const spice::IncludeContext* includes);

// Every use of the name at `offset` in this document (and its definitions when asked), sorted
// by position, each range once.
[[nodiscard]] std::vector<lsp::Location> find_references(const std::string& uri, std::string_view text,
                                                         const spice::SymbolTable& symbols, std::size_t offset,
                                                         bool include_declaration);
[[nodiscard]] std::vector<lsp::Location> find_references(const std::string& uri, const PositionIndex& index,
                                                         const spice::SymbolTable& symbols,
                                                         const OccurrenceIndex& occurrences, std::size_t offset,
                                                         bool include_declaration);

[[nodiscard]] lsp::DocumentSymbol to_document_symbol(std::string_view text, const spice::OutlineSymbol& entry);
[[nodiscard]] std::vector<lsp::DocumentSymbol> to_document_symbols(const std::vector<spice::OutlineSymbol>& outline,
                                                                   std::string_view text);
[[nodiscard]] std::vector<lsp::DocumentSymbol> to_document_symbols(const std::vector<spice::OutlineSymbol>& outline,
                                                                   const PositionIndex& index);
// Writes what write_json writes for to_document_symbols(outline, index), byte for byte, without
// making the records: a large netlist's outline as records takes several times its text.
void write_document_symbols(lsp::JsonWriter& out, const std::vector<spice::OutlineSymbol>& outline,
                            const PositionIndex& index);

}  // namespace net_vane
