// analyze_document, the whole-document analysis entry (spice/includes.hpp): the root text, the
// documents its includes reach, and the root's diagnostics with those the includes settle.

#include <unordered_set>
#include <utility>

#include "spice/analysis.hpp"
#include "spice/include_cache.hpp"
#include "spice/include_resolution.hpp"
#include "spice/includes.hpp"

namespace spice {

std::optional<std::string_view> quoted_name(std::string_view message) noexcept {
    const std::size_t open = message.find('\'');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = message.find('\'', open + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return message.substr(open + 1, close - open - 1);
}

bool keep_root_diagnostic(const NetlistDiagnostic& diagnostic, const SymbolTable& root_symbols,
                          const SymbolTable& included_definitions) {
    if (!diagnostic.code || *diagnostic.code != "spice/unknown-model") {
        return true;
    }
    const std::optional<std::string_view> name = quoted_name(diagnostic.message);
    if (!name) {
        return true;
    }
    return !defines_model_or_subckt(root_symbols, *name) && !defines_model_or_subckt(included_definitions, *name);
}

bool keep_root_diagnostic(const NetlistDiagnostic& diagnostic, const SymbolTable& root_symbols,
                          const IncludeContext& context) {
    return keep_root_diagnostic(diagnostic, root_symbols, included_definitions(context));
}

SymbolTable included_definitions(const IncludeContext& context) {
    SymbolTable gathered;
    // A file reached many times shares one IncludedFile; its names are gathered once.
    std::unordered_set<const IncludedFile*> seen;
    for (const IncludedDocument& document : context.documents) {
        if (!seen.insert(document.file.get()).second) {
            continue;
        }
        const SymbolTable& symbols = document.symbols();
        for (const auto& [key, spans] : symbols.definitions) {
            if ((key.kind == NameKind::Model || key.kind == NameKind::Subckt) && !spans.empty()) {
                gathered.definitions.try_emplace(key, std::vector<Span>{spans.front()});
            }
        }
        // Binned models (`nch.1`) answer for their base name too, as in each document's own table.
        for (const auto& [key, spans] : symbols.model_bins) {
            if (!spans.empty()) {
                gathered.model_bins.try_emplace(key, std::vector<Span>{spans.front()});
            }
        }
    }
    return gathered;
}

DocumentAnalysis analyze_document(std::string_view text, const AnalysisOptions& options, FileLoader& loader,
                                  IncludeCache* cache) {
    const bool extracted = root_is_extracted(text.size(), options);
    Analysis analysis;
    IncludeContext includes;
    IncludeReader reader(loader, cache, options, extracted);
    {
        // One parse serves both the statements and the root's tree; the result is the same as
        // parsing again for the analysis.
        ParsedText parsed = parse_text(text);
        analysis = analyze_parsed(text, options.dialect, parsed.statements, std::move(parsed.tree), extracted);
        includes = resolve_includes(parsed.statements, options, reader);
    }

    std::vector<NetlistDiagnostic> merged;
    merged.reserve(analysis.diagnostics.size() + includes.diagnostics.size());
    // Gathered only when some warning needs it: most analyses have no unknown model.
    std::optional<SymbolTable> included;
    for (NetlistDiagnostic& diagnostic : analysis.diagnostics) {
        if (diagnostic.code == "spice/unknown-model" && !included) {
            included = included_definitions(includes);
        }
        if (!included || keep_root_diagnostic(diagnostic, analysis.symbols, *included)) {
            merged.push_back(std::move(diagnostic));
        }
    }
    merged.insert(merged.end(), includes.diagnostics.begin(), includes.diagnostics.end());
    // Stable: at equal spans the root's own diagnostics stay ahead of include problems.
    sort_diagnostics(merged);
    dedup_diagnostics(merged);
    analysis.diagnostics = std::move(merged);
    return DocumentAnalysis{std::move(analysis), std::move(includes), reader.take_reads()};
}

}  // namespace spice
