#include "spice/symbols.hpp"

#include "spice/text.hpp"

namespace spice {

namespace {

NameKey key_of(NameKind kind, std::string_view name) { return NameKey{kind, to_ascii_lower(name)}; }

}  // namespace

void add_definition(SymbolTable& table, NameKind kind, std::string_view name, Span span) {
    table.definitions[key_of(kind, name)].push_back(span);
}

void add_reference(SymbolTable& table, NameKind kind, std::string_view name, Span span) {
    table.references[key_of(kind, name)].push_back(span);
}

void add_first_reference(SymbolTable& table, NameKind kind, std::string_view name, Span span) {
    table.references.try_emplace(key_of(kind, name), std::vector<Span>{span});
}

std::optional<Span> definition_of(const SymbolTable& table, NameKind kind, std::string_view name) {
    const auto found = table.definitions.find(key_of(kind, name));
    if (found == table.definitions.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second.front();
}

std::vector<Span> references_of(const SymbolTable& table, NameKind kind, std::string_view name) {
    const auto found = table.references.find(key_of(kind, name));
    if (found == table.references.end()) {
        return {};
    }
    return found->second;
}

std::optional<Occurrence> occurrence_at(const SymbolTable& table, std::size_t offset) {
    for (const Occurrence& occurrence : table.occurrences) {
        if (occurrence.name_span.contains(offset)) {
            return occurrence;
        }
    }
    return std::nullopt;
}

}  // namespace spice
