#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "element_scopes.hpp"
#include "spice/seeded_hash.hpp"
#include "spice/symbols.hpp"
#include "spice/text.hpp"
#include "symbol_build.hpp"

namespace spice {

namespace {

// Hash of an element name without regard to ASCII case. The name is lower-cased through a
// small buffer, so hashing allocates nothing.
std::uint64_t name_hash(std::string_view name) noexcept {
    std::uint64_t hash = process_hash_salt();
    std::array<char, 64> lowered{};
    for (std::size_t pos = 0; pos < name.size(); pos += lowered.size()) {
        const std::string_view chunk = name.substr(pos, lowered.size());
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            lowered[i] = ascii_lower(chunk[i]);
        }
        hash = seeded_hash_bytes(std::string_view(lowered.data(), chunk.size()), hash);
    }
    return hash;
}

std::uint64_t element_hash(std::uint32_t scope, std::string_view name) noexcept {
    return hash_combine(name_hash(name), scope);
}

// Orders names without regard to ASCII case.
int compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = ascii_lower(a[i]);
        const char y = ascii_lower(b[i]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The duplicate check's map from (scope, lower-cased element name) to every use of that name.
// Netlists extracted from a layout hold millions of element lines, nearly all with distinct
// names, so this is an open-addressing table of small slots over a flat list of first uses
// rather than a map with one allocation per name. Keys are not copied: a use holds a view of its
// name in a statement or in the document, which outlive the index.
class ElementIndex {
public:
    void reserve(std::size_t elements) {
        uses_.reserve(elements);
        rehash(capacity_for(elements));
    }

    // Records the element `name`, written at `name_span`, in `scope`.
    void add(std::string_view name, Span name_span, std::uint32_t scope) {
        if ((uses_.size() + 1) * 4 > slots_.size() * 3) {
            rehash(capacity_for(uses_.size() + 1));
        }
        const std::uint64_t hash = element_hash(scope, name);
        for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const std::uint32_t held = slots_[slot];
            if (held == EMPTY) {
                slots_[slot] = static_cast<std::uint32_t>(uses_.size());
                uses_.push_back(Uses{name.data(), name_span.start, static_cast<std::uint32_t>(name.size()), scope,
                                     NO_MORE, static_cast<std::uint32_t>(hash)});
                return;
            }
            Uses& uses = uses_[held];
            if (uses.hash_low == static_cast<std::uint32_t>(hash) && uses.scope == scope &&
                equals_ignore_ascii_case(uses.name(), name)) {
                if (uses.more == NO_MORE) {
                    uses.more = static_cast<std::uint32_t>(more_.size());
                    more_.emplace_back();
                }
                more_[uses.more].push_back(name_span);
                return;
            }
        }
    }

    // Marks the names that also stand in a scope that encloses theirs or that theirs encloses:
    // an element in a branch collides with the same name outside its chain, though not with
    // one in another branch of it. The uses of one name are swept in depth-first order of
    // their scopes, with the chain of enclosing scopes on a stack.
    void mark_nested_collisions(const std::vector<ElementScopes::Extent>& extents) {
        std::vector<std::uint64_t> hashes(uses_.size());
        for (std::size_t i = 0; i < uses_.size(); ++i) {
            hashes[i] = name_hash(uses_[i].name());
        }
        const auto same_name_order = [&](std::uint32_t a, std::uint32_t b) {
            if (hashes[a] != hashes[b]) {
                return hashes[a] < hashes[b] ? -1 : 1;
            }
            return compare_ignore_ascii_case(uses_[a].name(), uses_[b].name());
        };
        std::vector<std::uint32_t> order(uses_.size());
        std::iota(order.begin(), order.end(), 0U);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int by_name = same_name_order(a, b);
            return by_name != 0 ? by_name < 0 : extents[uses_[a].scope].first < extents[uses_[b].scope].first;
        });
        colliding_.assign(uses_.size(), false);
        std::vector<std::uint32_t> enclosing;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::uint32_t use = order[i];
            if (i == 0 || same_name_order(order[i - 1], use) != 0) {
                enclosing.clear();
            }
            const ElementScopes::Extent here = extents[uses_[use].scope];
            while (!enclosing.empty() && extents[uses_[enclosing.back()].scope].last < here.first) {
                enclosing.pop_back();
            }
            if (!enclosing.empty()) {
                colliding_[use] = true;
                colliding_[enclosing.back()] = true;
            }
            enclosing.push_back(use);
        }
    }

    // Calls `visit(name as first written, spans in text order)` for every name used more than
    // once in one scope, or also used in an enclosing or enclosed one.
    template <typename Visit>
    void for_each_duplicate(Visit&& visit) const {
        std::vector<Span> spans;
        for (std::size_t i = 0; i < uses_.size(); ++i) {
            const Uses& uses = uses_[i];
            if (uses.more == NO_MORE && !(i < colliding_.size() && colliding_[i])) {
                continue;
            }
            spans.assign(1, uses.first());
            if (uses.more != NO_MORE) {
                spans.insert(spans.end(), more_[uses.more].begin(), more_[uses.more].end());
            }
            visit(uses.name(), spans);
        }
    }

private:
    static constexpr std::uint32_t EMPTY = UINT32_MAX;
    static constexpr std::uint32_t NO_MORE = UINT32_MAX;

    // 32 bytes: a flattened netlist has one per element line, all alive at the end of the build
    // beside the whole table. The first use's span is the name's own place (a name span is as
    // long as the name); the hash is made again on a rehash, its low half kept so that a probe
    // seldom reads a name.
    struct Uses {
        const char* name_data;  // the name as first written
        std::size_t first_start;
        std::uint32_t name_size;
        std::uint32_t scope;
        std::uint32_t more;  // list of the later uses in more_, or NO_MORE
        std::uint32_t hash_low;

        [[nodiscard]] std::string_view name() const noexcept { return {name_data, name_size}; }
        [[nodiscard]] Span first() const noexcept { return Span{first_start, first_start + name_size}; }
    };

    static std::size_t capacity_for(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity * 3 < count * 4) {
            capacity *= 2;
        }
        return capacity;
    }

    void rehash(std::size_t capacity) {
        if (capacity <= slots_.size()) {
            return;
        }
        slots_.assign(capacity, EMPTY);
        mask_ = capacity - 1;
        for (std::size_t i = 0; i < uses_.size(); ++i) {
            std::size_t slot = element_hash(uses_[i].scope, uses_[i].name()) & mask_;
            while (slots_[slot] != EMPTY) {
                slot = (slot + 1) & mask_;
            }
            slots_[slot] = static_cast<std::uint32_t>(i);
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    std::vector<Uses> uses_;
    std::vector<std::vector<Span>> more_;
    std::vector<bool> colliding_;  // by use, once nested scopes were swept
};

// The first `limit` name spans by position among all offered, and a count of the others: a
// bounded heap whose top is the last span kept.
class FirstSpans {
public:
    explicit FirstSpans(std::size_t limit) : limit_(limit) {}

    void offer(Span span, std::string_view name) {
        if (kept_.size() < limit_) {
            kept_.emplace_back(span, name);
            std::push_heap(kept_.begin(), kept_.end(), by_position);
            return;
        }
        ++dropped_;
        if (limit_ == 0 || !by_position({span, name}, kept_.front())) return;
        std::pop_heap(kept_.begin(), kept_.end(), by_position);
        kept_.back() = {span, name};
        std::push_heap(kept_.begin(), kept_.end(), by_position);
    }

    [[nodiscard]] std::size_t dropped() const noexcept { return dropped_; }
    [[nodiscard]] const std::vector<std::pair<Span, std::string_view>>& kept() const noexcept { return kept_; }

private:
    static bool by_position(const std::pair<Span, std::string_view>& a, const std::pair<Span, std::string_view>& b) {
        return a.first.start != b.first.start ? a.first.start < b.first.start : a.first.end < b.first.end;
    }

    std::size_t limit_;
    std::vector<std::pair<Span, std::string_view>> kept_;
    std::size_t dropped_ = 0;
};

// Copied: a statement need not outlive its turn in the build.
struct OpenSubckt {
    std::string name;
    Span statement_span;
};

}  // namespace

class SymbolBuilder {
public:
    SymbolBuilder(bool extracted, SymbolDiagnostics diagnostics, std::optional<std::string_view> text)
        : extracted_(extracted),
          duplicates_(!extracted && diagnostics != SymbolDiagnostics::None),
          diagnostics_(diagnostics),
          text_(text) {}

    // Sized up front: reallocating these lists while they grow to millions of entries would
    // cost more than filling them. Capacity never filled is never touched either.
    void reserve(const SymbolCounts& counts) {
        if (extracted_) {
            build_.table.occurrences.reserve(counts.definitions);
            return;
        }
        build_.table.occurrences.reserve(counts.definitions + counts.elements + counts.references);
        build_.table.outline.reserve(counts.definitions + counts.elements);
        entries_left_ = counts.definitions + counts.elements;
        if (duplicates_) {
            elements_.reserve(counts.elements);
        }
    }

    void add(const SpannedStatement& spanned) {
        std::visit([&](const auto& statement) { on(statement, spanned.span); }, spanned.statement);
    }

    SymbolBuild finish() && {
        finish_lists();
        return std::move(build_);
    }

private:
    void finish_lists() {
        if (open_entry_) {
            close_open_entry();
        }
        fit(build_.table.outline);
        if (diagnostics_ == SymbolDiagnostics::None) {
            return;
        }
        for (const OpenSubckt& open : stack_) {
            build_.diagnostics.push_back(NetlistDiagnostic{"missing .ends for subcircuit", std::nullopt,
                                                           open.statement_span, Severity::Error, std::nullopt});
        }
        if (duplicates_) {
            if (scopes_.has_branches()) {
                elements_.mark_nested_collisions(scopes_.extents());
            }
            // The diagnostics are sorted by position later, so which name a warning belongs to
            // does not decide which are kept.
            FirstSpans first(KEPT_DUPLICATE_WARNINGS);
            elements_.for_each_duplicate([&](std::string_view name, const std::vector<Span>& spans) {
                for (const Span span : spans) first.offer(span, name);
            });
            build_.omitted_diagnostics = first.dropped();
            for (const auto& [span, name] : first.kept()) {
                build_.diagnostics.push_back(NetlistDiagnostic{"duplicate component name '" + std::string(name) + "'",
                                                               "spice/duplicate-name", span, Severity::Warning,
                                                               std::nullopt});
            }
        }
        if (diagnostics_ != SymbolDiagnostics::All) {
            return;
        }
        std::vector<NetlistDiagnostic> unknown = check_unknown_models(build_.table);
        build_.diagnostics.insert(build_.diagnostics.end(), std::make_move_iterator(unknown.begin()),
                                  std::make_move_iterator(unknown.end()));
    }

    [[nodiscard]] std::string_view scope() const noexcept {
        return stack_.empty() ? std::string_view{} : stack_.back().name;
    }

    void record(std::string_view name, Span name_span, Span line, NameKind kind) {
        build_.table.occurrences.push_back(Occurrence{std::string(name), std::string(scope()), name_span, line, kind});
    }

    // Into the open subcircuit's entry when there is one, else at the top level.
    void place(std::string_view name, Span name_span, Span line, NameKind kind) {
        OutlineSymbol entry{std::string(name), {}, name_span, line, kind, std::nullopt};
        if (open_entry_) {
            make_room_for_child(open_entry_->children);
            open_entry_->children.push_back(std::move(entry));
        } else {
            build_.table.outline.push_back(std::move(entry));
        }
        entries_left_ -= entries_left_ > 0 ? 1 : 0;
    }

    // A subcircuit of a flattened netlist holds nearly every line of it: grown by doubling, its
    // children would at the last step hold the old list and the new one at once, half again the
    // memory of the outline. Past a few children, the list makes room for every entry the build
    // may still place (address space only, untouched until filled); fit() gives back what the
    // subcircuit did not use once it closes.
    void make_room_for_child(std::vector<OutlineSymbol>& children) const {
        constexpr std::size_t FEW_CHILDREN = 64;
        if (children.size() == children.capacity() && children.size() >= FEW_CHILDREN) {
            children.reserve(children.size() + std::max(entries_left_, children.size()));
        }
    }

    // Less than half filled, a list is copied into one of its size: the copy costs at most what
    // it frees.
    static void fit(std::vector<OutlineSymbol>& entries) {
        if (entries.capacity() > 2 * entries.size()) {
            entries.shrink_to_fit();
        }
    }

    void close_open_entry() {
        fit(open_entry_->children);
        build_.table.outline.push_back(std::move(*open_entry_));
        open_entry_.reset();
    }

    void on(const stmt::Subckt& subckt, Span line) {
        add_definition(build_.table, NameKind::Subckt, subckt.name, subckt.name_span);
        record(subckt.name, subckt.name_span, line, NameKind::Subckt);
        stack_.push_back(OpenSubckt{subckt.name, line});
        scopes_.enter_subckt(subckt.name);
        // Only one entry is ever open: a nested subcircuit drops the outer one's entry.
        open_entry_ = OutlineSymbol{subckt.name, {}, subckt.name_span, line, NameKind::Subckt, std::nullopt};
    }

    void on(const stmt::Ends&, Span line) {
        if (stack_.empty()) {
            if (diagnostics_ == SymbolDiagnostics::None) {
                return;
            }
            build_.diagnostics.push_back(NetlistDiagnostic{"unexpected .ends without .subckt", std::nullopt, line,
                                                           Severity::Error, std::nullopt});
            return;
        }
        stack_.pop_back();
        scopes_.leave_subckt();
        if (open_entry_) {
            open_entry_->ends_span = line;
            close_open_entry();
        }
    }

    void define(std::string_view name, Span name_span, Span line, NameKind kind) {
        add_definition(build_.table, kind, name, name_span);
        record(name, name_span, line, kind);
        place(name, name_span, line, kind);
    }
    void on(const stmt::Model& model, Span line) { define(model.name, model.name_span, line, NameKind::Model); }
    void on(const stmt::Param& param, Span line) { define(param.name, param.name_span, line, NameKind::Param); }

    void on(const stmt::Instance& instance, Span line) {
        if (extracted_) {
            if (const auto& ref = instance.model_ref) {
                add_first_reference(build_.table, NameKind::Subckt, ref->name, ref->span);
                add_first_reference(build_.table, NameKind::Model, ref->name, ref->span);
            }
            return;
        }
        if (duplicates_) {
            // The index keeps the name: a view of the document when the statement goes away.
            const std::string_view name =
                text_ ? text_->substr(instance.name_span.start, instance.name.size()) : std::string_view(instance.name);
            elements_.add(name, instance.name_span, scopes_.current());
        }
        record(instance.name, instance.name_span, line, NameKind::Instance);
        place(instance.name, instance.name_span, line, NameKind::Instance);
        if (const auto& ref = instance.model_ref) {
            add_reference(build_.table, NameKind::Subckt, ref->name, ref->span);
            add_reference(build_.table, NameKind::Model, ref->name, ref->span);
            record(ref->name, ref->span, line, NameKind::Model);
        }
    }

    void on(const stmt::Include&, Span) {}
    void on(const stmt::LibInclude&, Span) {}
    void on(const stmt::LibSection& section, Span) { scopes_.enter_section(section.name); }
    void on(const stmt::EndLib& end, Span) { scopes_.leave_section(end.name); }
    void on(const stmt::Conditional& conditional, Span) { scopes_.on(conditional); }
    void on(const stmt::Other&, Span) {}

    bool extracted_;
    bool duplicates_;  // full mode, with diagnostics
    SymbolDiagnostics diagnostics_;
    std::optional<std::string_view> text_;  // the document, when statements do not outlive the build
    SymbolBuild build_;
    std::vector<OpenSubckt> stack_;
    std::optional<OutlineSymbol> open_entry_;
    std::size_t entries_left_ = 0;  // outline entries the build may still place, at most
    ElementScopes scopes_;
    ElementIndex elements_;
};

SymbolBuild build_symbols(const std::vector<SpannedStatement>& statements, bool extracted) {
    return build_symbols(statements, extracted, SymbolDiagnostics::All);
}

SymbolBuild build_symbols(const std::vector<SpannedStatement>& statements, bool extracted,
                          SymbolDiagnostics diagnostics) {
    SymbolCounts counts;
    for (const SpannedStatement& spanned : statements) {
        if (const auto* instance = std::get_if<stmt::Instance>(&spanned.statement)) {
            ++counts.elements;
            counts.references += instance->model_ref ? 1 : 0;
        } else if (std::holds_alternative<stmt::Subckt>(spanned.statement) ||
                   std::holds_alternative<stmt::Model>(spanned.statement) ||
                   std::holds_alternative<stmt::Param>(spanned.statement)) {
            ++counts.definitions;
        }
    }
    SymbolBuilder builder(extracted, diagnostics, std::nullopt);
    builder.reserve(counts);
    for (const SpannedStatement& spanned : statements) {
        builder.add(spanned);
    }
    return std::move(builder).finish();
}

StreamedSymbolBuild::StreamedSymbolBuild(std::string_view text, bool extracted, SymbolDiagnostics diagnostics,
                                         const SymbolCounts& bounds)
    : builder_(std::make_unique<SymbolBuilder>(extracted, diagnostics, text)) {
    builder_->reserve(bounds);
}

StreamedSymbolBuild::~StreamedSymbolBuild() = default;

void StreamedSymbolBuild::add(const SpannedStatement& statement) { builder_->add(statement); }

SymbolBuild StreamedSymbolBuild::finish() && { return std::move(*builder_).finish(); }

}  // namespace spice
