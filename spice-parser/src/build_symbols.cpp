#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "spice/seeded_hash.hpp"
#include "spice/symbols.hpp"
#include "spice/text.hpp"

namespace spice {

namespace {

// An element name in one subcircuit scope. Scopes are numbered by their text as written; the
// name is a view into the statement list, compared without regard to ASCII case, so building
// the duplicate map allocates no key text.
struct ElementKey {
    std::uint32_t scope;
    std::string_view name;
};

struct ElementKeyHash {
    std::size_t operator()(const ElementKey& key) const noexcept {
        std::uint64_t hash = process_hash_salt();
        std::array<char, 64> lowered{};
        for (std::size_t pos = 0; pos < key.name.size(); pos += lowered.size()) {
            const std::string_view chunk = key.name.substr(pos, lowered.size());
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                lowered[i] = ascii_lower(chunk[i]);
            }
            hash = seeded_hash_bytes(std::string_view(lowered.data(), chunk.size()), hash);
        }
        return static_cast<std::size_t>(hash_combine(hash, key.scope));
    }
};

struct ElementKeyEqual {
    bool operator()(const ElementKey& a, const ElementKey& b) const noexcept {
        return a.scope == b.scope && equals_ignore_ascii_case(a.name, b.name);
    }
};

// Every use of one element name in one scope. The first span is kept inline so that the
// common case, a name used once, costs no list.
struct ElementUses {
    std::string_view first_name;
    Span first_span;
    std::vector<Span> more_spans;
};

struct OpenSubckt {
    std::string_view name;
    Span statement_span;
    std::uint32_t scope;
};

class SymbolBuilder {
public:
    explicit SymbolBuilder(bool extracted) : extracted_(extracted) { scope_ids_.emplace("", 0); }

    void reserve_for(const std::vector<SpannedStatement>& statements) {
        std::size_t definitions = 0;
        std::size_t elements = 0;
        std::size_t references = 0;
        for (const SpannedStatement& spanned : statements) {
            if (const auto* instance = std::get_if<stmt::Instance>(&spanned.statement)) {
                ++elements;
                references += instance->model_ref ? 1 : 0;
            } else if (std::holds_alternative<stmt::Subckt>(spanned.statement) ||
                       std::holds_alternative<stmt::Model>(spanned.statement) ||
                       std::holds_alternative<stmt::Param>(spanned.statement)) {
                ++definitions;
            }
        }
        if (extracted_) {
            build_.table.occurrences.reserve(definitions);
            return;
        }
        build_.table.occurrences.reserve(definitions + elements + references);
        elements_.reserve(elements);
    }

    void add(const SpannedStatement& spanned) {
        const Span line = spanned.span;
        std::visit([&](const auto& statement) { on(statement, line); }, spanned.statement);
    }

    SymbolBuild finish() && {
        if (open_entry_) {
            build_.table.outline.push_back(std::move(*open_entry_));
            open_entry_.reset();
        }
        for (const OpenSubckt& open : stack_) {
            build_.diagnostics.push_back(
                NetlistDiagnostic{"missing .ends for subcircuit", std::nullopt, open.statement_span,
                                  Severity::Error, std::nullopt});
        }
        for (const auto& [key, uses] : elements_) {
            if (uses.more_spans.empty()) {
                continue;
            }
            const std::string message = "duplicate component name '" + std::string(uses.first_name) + "'";
            warn_duplicate(message, uses.first_span);
            for (const Span span : uses.more_spans) {
                warn_duplicate(message, span);
            }
        }
        auto unknown = check_unknown_models(build_.table);
        build_.diagnostics.insert(build_.diagnostics.end(), std::make_move_iterator(unknown.begin()),
                                  std::make_move_iterator(unknown.end()));
        return std::move(build_);
    }

private:
    [[nodiscard]] std::string_view scope() const noexcept {
        return stack_.empty() ? std::string_view{} : stack_.back().name;
    }
    [[nodiscard]] std::uint32_t scope_id() const noexcept {
        return stack_.empty() ? 0 : stack_.back().scope;
    }

    void record(std::string_view name, Span name_span, Span line, NameKind kind) {
        build_.table.occurrences.push_back(
            Occurrence{std::string(name), std::string(scope()), name_span, line, kind});
    }

    void place(std::string_view name, Span name_span, Span line, NameKind kind) {
        OutlineSymbol entry{std::string(name), {}, name_span, line, kind};
        if (open_entry_) {
            open_entry_->children.push_back(std::move(entry));
        } else {
            build_.table.outline.push_back(std::move(entry));
        }
    }

    void warn_duplicate(const std::string& message, Span span) {
        build_.diagnostics.push_back(
            NetlistDiagnostic{message, "spice/duplicate-name", span, Severity::Warning, std::nullopt});
    }

    void on(const stmt::Subckt& subckt, Span line) {
        add_definition(build_.table, NameKind::Subckt, subckt.name, subckt.name_span);
        record(subckt.name, subckt.name_span, line, NameKind::Subckt);
        const auto [scope, inserted] =
            scope_ids_.try_emplace(subckt.name, static_cast<std::uint32_t>(scope_ids_.size()));
        stack_.push_back(OpenSubckt{subckt.name, line, scope->second});
        // Only one entry is ever open: a nested subcircuit replaces the outer one's entry.
        open_entry_ = OutlineSymbol{subckt.name, {}, subckt.name_span, line, NameKind::Subckt};
    }

    void on(const stmt::Ends&, Span line) {
        if (stack_.empty()) {
            build_.diagnostics.push_back(NetlistDiagnostic{"unexpected .ends without .subckt", std::nullopt,
                                                           line, Severity::Error, std::nullopt});
            return;
        }
        stack_.pop_back();
        if (open_entry_) {
            build_.table.outline.push_back(std::move(*open_entry_));
            open_entry_.reset();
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
            if (instance.model_ref) {
                add_first_reference(build_.table, NameKind::Subckt, instance.model_ref->name, instance.model_ref->span);
                add_first_reference(build_.table, NameKind::Model, instance.model_ref->name, instance.model_ref->span);
            }
            return;
        }
        const auto [uses, inserted] = elements_.try_emplace(ElementKey{scope_id(), instance.name},
                                                            ElementUses{instance.name, instance.name_span, {}});
        if (!inserted) {
            uses->second.more_spans.push_back(instance.name_span);
        }
        record(instance.name, instance.name_span, line, NameKind::Instance);
        place(instance.name, instance.name_span, line, NameKind::Instance);
        if (instance.model_ref) {
            const ModelRef& ref = *instance.model_ref;
            add_reference(build_.table, NameKind::Subckt, ref.name, ref.span);
            add_reference(build_.table, NameKind::Model, ref.name, ref.span);
            record(ref.name, ref.span, line, NameKind::Model);
        }
    }

    void on(const stmt::Include&, Span) {}
    void on(const stmt::LibInclude&, Span) {}
    void on(const stmt::LibSection&, Span) {}
    void on(const stmt::EndLib&, Span) {}
    void on(const stmt::Other&, Span) {}

    bool extracted_;
    SymbolBuild build_;
    std::vector<OpenSubckt> stack_;
    std::optional<OutlineSymbol> open_entry_;
    std::unordered_map<std::string_view, std::uint32_t, SeededStringHash, std::equal_to<>> scope_ids_;
    std::unordered_map<ElementKey, ElementUses, ElementKeyHash, ElementKeyEqual> elements_;
};

}  // namespace

SymbolBuild build_symbols(const std::vector<SpannedStatement>& statements, bool extracted) {
    SymbolBuilder builder(extracted);
    builder.reserve_for(statements);
    for (const SpannedStatement& spanned : statements) {
        builder.add(spanned);
    }
    return std::move(builder).finish();
}

}  // namespace spice
