#include <string>
#include <unordered_map>

#include "spice/seeded_hash.hpp"
#include "spice/symbols.hpp"
#include "spice/text.hpp"

namespace spice {

std::vector<NetlistDiagnostic> check_unknown_models(const SymbolTable& table) {
    std::vector<NetlistDiagnostic> diagnostics;
    // Lower-cased name -> its diagnostic, for the names still waiting for their written form.
    std::unordered_map<std::string_view, std::size_t, SeededStringHash, std::equal_to<>> unnamed;
    for (const auto& [key, spans] : table.references) {
        if (key.kind != NameKind::Model || spans.empty()) {
            continue;
        }
        if (defines_model_or_subckt(table, key.name)) {
            continue;
        }
        unnamed.emplace(key.name, diagnostics.size());
        diagnostics.push_back(NetlistDiagnostic{std::string(key.name), "spice/unknown-model", spans.front(),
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

}  // namespace spice
