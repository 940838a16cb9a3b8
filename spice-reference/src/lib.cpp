// The reference store (spice/reference_store.hpp): the embedded entries keyed by dialect, kind
// and normalised name, built once, and the lookups that answer a hover token.

#include <string>
#include <utility>
#include <variant>

#include "spice/internal_failure.hpp"
#include "spice/reference_store.hpp"
#include "spice/seeded_hash.hpp"
#include "spice/text.hpp"

namespace spice {
namespace {

std::size_t hash_key(std::string_view dialect, std::string_view kind, std::string_view name) {
    const std::uint64_t salt = process_hash_salt();
    std::uint64_t hash = seeded_hash_bytes(dialect, salt);
    hash = hash_combine(hash, seeded_hash_bytes(kind, salt));
    hash = hash_combine(hash, seeded_hash_bytes(name, salt));
    return static_cast<std::size_t>(hash);
}

std::string invalid_entry_message(const EmbeddedEntry& row, std::string_view error) {
    return "invalid embedded entry " + std::string(row.dialect) + "/" + std::string(row.kind) + "/" +
           std::string(row.name) + ": " + std::string(error);
}

}  // namespace

std::size_t ReferenceKeyHash::operator()(const ReferenceKey& key) const noexcept {
    return hash_key(key.dialect, key.kind, key.name);
}

std::size_t ReferenceKeyHash::operator()(const ReferenceKeyView& key) const noexcept {
    return hash_key(key.dialect, key.kind, key.name);
}

std::string normalize_reference_name(std::string_view name) {
    const std::string_view trimmed = trim(name);
    if (trimmed.empty()) {
        return {};
    }
    if (trimmed.front() == '.') {
        return to_ascii_lower(trimmed);
    }
    if (trimmed.size() == 1) {
        return std::string(1, ascii_upper(trimmed.front()));
    }
    return to_ascii_lower(trimmed);
}

ReferenceStore build_reference_store(std::span<const EmbeddedEntry> rows) {
    ReferenceStore store;
    for (const EmbeddedEntry& row : rows) {
        ReferenceParseResult parsed = parse_reference_entry(row.json);
        if (const auto* error = std::get_if<ReferenceParseError>(&parsed)) {
            // This may run inside the store's one-time initialisation, under which static
            // destructors must not run: fail_internal runs none.
            fail_internal(invalid_entry_message(row, error->message));
        }
        auto& entry = std::get<ReferenceEntry>(parsed);
        ReferenceKey key{std::string(row.dialect), entry.kind, normalize_reference_name(entry.name)};
        store.insert_or_assign(std::move(key), std::move(entry));
    }
    return store;
}

ReferenceStore build_reference_store() { return build_reference_store(EMBEDDED_ENTRIES); }

const ReferenceStore& reference_store() {
    // The function-local static is the one-time guard: the first caller builds, others wait.
    // It is deliberately leaked so that it outlives every thread that may still read it.
    static const ReferenceStore* const STORE = new ReferenceStore(build_reference_store());
    return *STORE;
}

const ReferenceEntry* lookup_reference(const ReferenceStore& store, Dialect dialect, bool is_element,
                                       std::string_view name) {
    const std::string normalized = normalize_reference_name(name);
    const std::string_view kind = is_element ? "element" : "directive";
    for (const std::string_view key_dialect : {dialect_setting_text(dialect), std::string_view("shared")}) {
        const auto found = store.find(ReferenceKeyView{key_dialect, kind, normalized});
        if (found != store.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

const ReferenceEntry* lookup_token(const ReferenceStore& store, Dialect dialect, const HoverToken& token) {
    return lookup_reference(store, dialect, token.is_element, token.text);
}

}  // namespace spice
