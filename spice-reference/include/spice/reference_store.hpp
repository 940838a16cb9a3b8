#pragma once

// The store of reference entries keyed by dialect, kind and normalised name, and the lookup
// that answers a hover token with the entry of the requested dialect or, failing that, the
// entry shared by all dialects.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "spice/dialect.hpp"
#include "spice/embedded_entries.hpp"
#include "spice/hover_token.hpp"
#include "spice/reference_entry.hpp"

namespace spice {

struct ReferenceKey {
    std::string dialect;
    // As the entry writes it; kinds are not normalised.
    std::string kind;
    // After normalize_reference_name.
    std::string name;

    friend bool operator==(const ReferenceKey&, const ReferenceKey&) = default;
};

// A key made of views, so that a lookup builds no strings; the views are borrowed for the
// lookup only.
struct ReferenceKeyView {
    std::string_view dialect;
    std::string_view kind;
    std::string_view name;
};

struct ReferenceKeyHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(const ReferenceKey& key) const noexcept;
    [[nodiscard]] std::size_t operator()(const ReferenceKeyView& key) const noexcept;
};

struct ReferenceKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    [[nodiscard]] bool operator()(const A& a, const B& b) const noexcept {
        return a.dialect == b.dialect && a.kind == b.kind && a.name == b.name;
    }
};

using ReferenceStore = std::unordered_map<ReferenceKey, ReferenceEntry, ReferenceKeyHash, ReferenceKeyEqual>;

// The one store of the process, built from EMBEDDED_ENTRIES by the first caller (later callers
// wait for it) and never changed or freed afterwards.
[[nodiscard]] const ReferenceStore& reference_store();

// Parses every row in order; a later row replaces an earlier one with an equal key. A row that
// does not parse ends the process with status 101 and
// "invalid embedded entry {dialect}/{kind}/{name}: {error}" on standard error.
[[nodiscard]] ReferenceStore build_reference_store();
[[nodiscard]] ReferenceStore build_reference_store(std::span<const EmbeddedEntry> rows);

// " .TRAN " -> ".tran", "c" -> "C", "Tran" -> "tran": Unicode white space trimmed, then a
// directive lower-cased after its dot, a single byte upper-cased, anything else lower-cased.
// Only ASCII letters change.
[[nodiscard]] std::string normalize_reference_name(std::string_view name);

// The entry for `name` in `dialect`, else the shared one, else nullptr. At most two probes.
// The pointer is into `store`: valid while the store lives and is not changed, so for
// reference_store() for the whole run. Lookups only read the store: with no one changing it,
// any number may run at once on any threads.
[[nodiscard]] const ReferenceEntry* lookup_reference(const ReferenceStore& store, Dialect dialect, bool is_element,
                                                     std::string_view name);

[[nodiscard]] const ReferenceEntry* lookup_token(const ReferenceStore& store, Dialect dialect, const HoverToken& token);

}  // namespace spice
