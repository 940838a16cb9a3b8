/*
 * Fills and queries the maps of a SymbolTable, keyed by name kind and the ASCII-lower-cased name,
 * so lookups ignore ASCII case. Each key collects spans in the order they are added, and lookups
 * return the first of them. A model name of the form base, dot, digits is also filed under its
 * base in model_bins, so defines_model_or_subckt accepts a bare base name that only has bins.
 * occurrence_at searches the occurrence list in its stored order.
 */
#include "spice/symbols.hpp"

#include "spice/text.hpp"

namespace spice {

namespace {

NameKey key_of(NameKind kind, std::string_view name) { return NameKey{kind, to_ascii_lower(name)}; }

// "nch" for a bin name "nch.12": a name, a dot and a bin number; nothing for any other name.
std::optional<std::string_view> binned_base(std::string_view name) noexcept {
    const std::size_t dot = name.rfind('.');
    // A dot at the start or the end gives no base, so ".5" and "nch." are not bins.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return std::nullopt;
    }
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        if (!is_ascii_digit(name[i])) {
            return std::nullopt;
        }
    }
    return name.substr(0, dot);
}

}  // namespace

void add_definition(SymbolTable& table, NameKind kind, std::string_view name, Span span) {
    // Duplicates are kept: each definition appends its span, and definition_of reports the one
    // added first.
    table.definitions[key_of(kind, name)].push_back(span);
    if (kind == NameKind::Model) {
        if (const std::optional<std::string_view> base = binned_base(name)) {
            table.model_bins[key_of(NameKind::Model, *base)].push_back(span);
        }
    }
}

void add_reference(SymbolTable& table, NameKind kind, std::string_view name, Span span) {
    table.references[key_of(kind, name)].push_back(span);
}

void add_first_reference(SymbolTable& table, NameKind kind, std::string_view name, Span span) {
    // try_emplace leaves an existing key untouched, so only a name's first span is stored and
    // later calls add nothing.
    table.references.try_emplace(key_of(kind, name), std::vector<Span>{span});
}

std::optional<Span> definition_of(const SymbolTable& table, NameKind kind, std::string_view name) {
    const auto found = table.definitions.find(key_of(kind, name));
    // A key with an empty list counts as undefined.
    if (found == table.definitions.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second.front();
}

std::optional<Span> model_bin_of(const SymbolTable& table, std::string_view name) {
    const auto found = table.model_bins.find(key_of(NameKind::Model, name));
    if (found == table.model_bins.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second.front();
}

bool defines_model_or_subckt(const SymbolTable& table, std::string_view name) {
    return definition_of(table, NameKind::Model, name) || model_bin_of(table, name) ||
           definition_of(table, NameKind::Subckt, name);
}

std::vector<Span> references_of(const SymbolTable& table, NameKind kind, std::string_view name) {
    const auto found = table.references.find(key_of(kind, name));
    if (found == table.references.end()) {
        return {};
    }
    return found->second;
}

std::optional<Occurrence> occurrence_at(const SymbolTable& table, std::size_t offset) {
    // The scan is linear, and the first occurrence whose name span holds the offset wins.
    for (const Occurrence& occurrence : table.occurrences) {
        if (occurrence.name_span.contains(offset)) {
            return occurrence;
        }
    }
    return std::nullopt;
}

}  // namespace spice
