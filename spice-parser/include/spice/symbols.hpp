#pragma once

// What one document knows about its names: definitions, references, every named thing in text
// order, and the outline, plus the structural diagnostics found while building them.
//
// A SymbolTable is a plain value that owns its names. The add_* functions change the table
// given and need it to themselves; every other function reads its arguments during the call
// only, keeps nothing and returns values, so any number of readers of a table that nothing
// changes may run at once, on any threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "spice/seeded_hash.hpp"
#include "spice/span.hpp"
#include "spice/statement.hpp"

namespace spice {

enum class NameKind : std::uint8_t { Subckt = 0, Model = 1, Param = 2, Instance = 3 };

struct NameKey {
    NameKind kind;
    std::string name;  // ASCII lower-cased
    friend bool operator==(const NameKey&, const NameKey&) = default;
};

struct NameKeyHash {
    [[nodiscard]] std::size_t operator()(const NameKey& key) const noexcept {
        return static_cast<std::size_t>(
            hash_combine(seeded_hash_bytes(key.name, process_hash_salt()), static_cast<std::uint64_t>(key.kind)));
    }
};

struct Occurrence {
    std::string name;
    std::string scope;
    Span name_span;
    Span statement_span;
    NameKind kind;
    friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

struct OutlineSymbol {
    std::string name;
    std::vector<OutlineSymbol> children;
    Span name_span;
    Span statement_span;
    NameKind kind;
    // The `.ends` line that closed a subcircuit's entry; absent for a subcircuit left open and
    // for every other entry.
    std::optional<Span> ends_span;
    friend bool operator==(const OutlineSymbol&, const OutlineSymbol&) = default;
};

// What an outline entry encloses in a text of `text_length` bytes: a subcircuit its body, from
// its `.subckt` line through its `.ends` line or, left open, to the end of the text; any other
// entry its own line.
[[nodiscard]] Span outline_range(const OutlineSymbol& entry, std::size_t text_length) noexcept;

using SpanMap = std::unordered_map<NameKey, std::vector<Span>, NameKeyHash>;

struct SymbolTable {
    std::vector<Occurrence> occurrences;
    std::vector<OutlineSymbol> outline;
    SpanMap definitions;
    SpanMap references;
    // Binned models (`.model nch.1`, `.model NCH.2`) under the key of the name they share
    // (kind Model, "nch"): simulators pick one of the bins by device size for a reference to
    // that name. Spans in text order.
    SpanMap model_bins;
};

// Of each kind of problem that can come in millions (duplicate names, syntax errors, unknown
// models in a document analysis), at most this many are kept, the first by position, and the
// rest are counted: more than a client is ever shown, and a netlist that repeats one name
// millions of times would otherwise hold millions of warnings.
inline constexpr std::size_t KEPT_DIAGNOSTICS_PER_KIND = 16384;
inline constexpr std::size_t KEPT_DUPLICATE_WARNINGS = KEPT_DIAGNOSTICS_PER_KIND;

struct SymbolBuild {
    SymbolTable table;
    std::vector<NetlistDiagnostic> diagnostics;
    // Duplicate warnings found beyond KEPT_DUPLICATE_WARNINGS; each lies after every one kept.
    std::size_t omitted_diagnostics = 0;
};

[[nodiscard]] SymbolBuild build_symbols(const std::vector<SpannedStatement>& statements, bool extracted);
[[nodiscard]] std::vector<NetlistDiagnostic> check_unknown_models(const SymbolTable& table);

void add_definition(SymbolTable& table, NameKind kind, std::string_view name, Span span);
void add_reference(SymbolTable& table, NameKind kind, std::string_view name, Span span);
void add_first_reference(SymbolTable& table, NameKind kind, std::string_view name, Span span);

[[nodiscard]] std::optional<Span> definition_of(const SymbolTable& table, NameKind kind, std::string_view name);
// The first bin in text order of the binned model `name`; nothing when it has none.
[[nodiscard]] std::optional<Span> model_bin_of(const SymbolTable& table, std::string_view name);
// Whether a reference to `name` finds a model (exact or binned) or a subcircuit.
[[nodiscard]] bool defines_model_or_subckt(const SymbolTable& table, std::string_view name);
[[nodiscard]] std::vector<Span> references_of(const SymbolTable& table, NameKind kind, std::string_view name);
[[nodiscard]] std::optional<Occurrence> occurrence_at(const SymbolTable& table, std::size_t offset);

// The physical line holding `offset`, including its "\n"; nothing for an empty text.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> line_bounds(std::string_view text, std::size_t offset);
[[nodiscard]] std::optional<ModelRef> model_ref_at(std::string_view text, std::size_t offset);

}  // namespace spice
