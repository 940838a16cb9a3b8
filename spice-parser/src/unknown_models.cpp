#include <algorithm>
#include <string>
#include <unordered_map>

#include "spice/seeded_hash.hpp"
#include "spice/symbols.hpp"
#include "spice/text.hpp"
#include "symbol_build.hpp"

namespace spice {

namespace {

struct Unknown {
    Span span;              // the first reference
    std::string_view name;  // its lower-cased key
};

// The warnings of `unknown`, in that order.
std::vector<NetlistDiagnostic> unknown_model_warnings(const SymbolTable& table, const std::vector<Unknown>& unknown) {
    std::vector<NetlistDiagnostic> diagnostics;
    diagnostics.reserve(unknown.size());
    // Lower-cased name -> its diagnostic, for the names still waiting for their written form.
    std::unordered_map<std::string_view, std::size_t, SeededStringHash, std::equal_to<>> unnamed;
    for (const Unknown& name : unknown) {
        unnamed.emplace(name.name, diagnostics.size());
        diagnostics.push_back(NetlistDiagnostic{std::string(name.name), "spice/unknown-model", name.span,
                                                Severity::Warning, std::nullopt});
    }
    // The message names the reference as first written; one pass over the occurrences finds
    // that for every undefined name at once. Names that no occurrence matches (extracted mode
    // records none for element lines) keep the lower-cased key.
    std::string lowered;
    for (const Occurrence& occurrence : table.occurrences) {
        if (unnamed.empty()) {
            break;
        }
        if (occurrence.kind != NameKind::Model && occurrence.kind != NameKind::Subckt) {
            continue;
        }
        lowered.assign(occurrence.name);
        for (char& c : lowered) {
            c = ascii_lower(c);
        }
        const auto found = unnamed.find(std::string_view(lowered));
        if (found != unnamed.end()) {
            diagnostics[found->second].message = occurrence.name;
            unnamed.erase(found);
        }
    }
    for (NetlistDiagnostic& diagnostic : diagnostics) {
        diagnostic.message = "'" + diagnostic.message + "' is not defined as a model or subcircuit";
    }
    return diagnostics;
}

}  // namespace

std::vector<NetlistDiagnostic> check_unknown_models(const SymbolTable& table) {
    std::vector<Unknown> unknown;
    for (const auto& [key, spans] : table.references) {
        if (key.kind == NameKind::Model && !spans.empty() && !defines_model_or_subckt(table, key.name)) {
            unknown.push_back(Unknown{spans.front(), key.name});
        }
    }
    return unknown_model_warnings(table, unknown);
}

std::vector<NetlistDiagnostic> first_unknown_models(const SymbolTable& table,
                                                    const std::function<bool(std::string_view)>& defined_elsewhere,
                                                    std::size_t keep, std::size_t& omitted) {
    std::vector<Unknown> unknown;
    for (const auto& [key, spans] : table.references) {
        if (key.kind != NameKind::Model || spans.empty() || defines_model_or_subckt(table, key.name)) {
            continue;
        }
        // The name quoted in the message ends at the name's first single quote; the written
        // form differs from the key in ASCII case only, so the key tells where.
        const std::string_view quoted = std::string_view(key.name).substr(0, key.name.find('\''));
        if (defines_model_or_subckt(table, quoted) || defined_elsewhere(quoted)) {
            continue;
        }
        unknown.push_back(Unknown{spans.front(), key.name});
    }
    // Every name has its own first reference, so no two spans are equal.
    const auto by_position = [](const Unknown& a, const Unknown& b) {
        return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
    };
    if (unknown.size() > keep) {
        std::nth_element(unknown.begin(), unknown.begin() + static_cast<std::ptrdiff_t>(keep), unknown.end(),
                         by_position);
        omitted += unknown.size() - keep;
        unknown.resize(keep);
    }
    std::sort(unknown.begin(), unknown.end(), by_position);
    return unknown_model_warnings(table, unknown);
}

}  // namespace spice
