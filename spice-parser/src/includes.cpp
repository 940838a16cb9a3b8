#include <utility>

#include "spice/analysis.hpp"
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
                          const IncludeContext& context) {
    if (!diagnostic.code || *diagnostic.code != "spice/unknown-model") {
        return true;
    }
    const std::optional<std::string_view> name = quoted_name(diagnostic.message);
    if (!name) {
        return true;
    }
    if (defines_model_or_subckt(root_symbols, *name)) {
        return false;
    }
    for (const IncludedDocument& document : context.documents) {
        if (defines_model_or_subckt(document.symbols, *name)) {
            return false;
        }
    }
    return true;
}

DocumentAnalysis analyze_document(std::string_view text, const AnalysisOptions& options, FileLoader& loader) {
    const bool extracted = root_is_extracted(text.size(), options);
    Analysis analysis;
    IncludeContext includes;
    {
        // One parse serves both the statements and the root's tree; the result is the same as
        // parsing again for the analysis.
        ParsedText parsed = parse_text(text);
        analysis = analyze_parsed(text, options.dialect, parsed.statements, std::move(parsed.tree), extracted);
        includes = resolve_includes(text, parsed.statements, options, loader);
    }

    std::vector<NetlistDiagnostic> merged;
    merged.reserve(analysis.diagnostics.size() + includes.diagnostics.size());
    for (NetlistDiagnostic& diagnostic : analysis.diagnostics) {
        if (keep_root_diagnostic(diagnostic, analysis.symbols, includes)) {
            merged.push_back(std::move(diagnostic));
        }
    }
    merged.insert(merged.end(), includes.diagnostics.begin(), includes.diagnostics.end());
    // Stable: at equal spans the root's own diagnostics stay ahead of include problems.
    sort_diagnostics(merged);
    dedup_diagnostics(merged);
    analysis.diagnostics = std::move(merged);
    return DocumentAnalysis{std::move(analysis), std::move(includes)};
}

}  // namespace spice
