// analyze_document, the whole-document analysis entry (spice/includes.hpp): the root text, the
// documents its includes reach, and the root's diagnostics with those the includes settle.

#include <iterator>
#include <unordered_set>
#include <utility>

#include "analyze_internal.hpp"
#include "spice/analysis.hpp"
#include "spice/include_cache.hpp"
#include "spice/include_resolution.hpp"
#include "spice/includes.hpp"
#include "symbol_build.hpp"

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
    // Unknown models wait for the included files, which may define them.
    constexpr SymbolDiagnostics ROOT_DIAGNOSTICS = SymbolDiagnostics::WithoutUnknownModels;
    if (const std::optional<StatementLineCounts> lines = count_statement_lines(text)) {
        // A text whose every line the grammar lexes is read line by line, without the library,
        // and each statement goes into the table as it is read: only the include directives
        // are kept. The analysis is the same, only without a parse tree, which no caller reads.
        StreamedSymbolBuild build(text, extracted, ROOT_DIAGNOSTICS,
                                  SymbolCounts{lines->directives, lines->elements, lines->elements});
        std::vector<SpannedStatement> directives;
        scan_each_statement(text, [&](SpannedStatement&& spanned) {
            build.add(spanned);
            if (std::holds_alternative<stmt::Include>(spanned.statement) ||
                std::holds_alternative<stmt::LibInclude>(spanned.statement)) {
                directives.push_back(std::move(spanned));
            }
        });
        analysis = finish_analysis(text, options.dialect, extracted, ParseTree{}, std::move(build).finish());
        includes = resolve_includes(directives, options, reader);
    } else {
        // One parse serves both the statements and the root's tree.
        ParsedText parsed = parse_text(text);
        analysis = assemble_analysis(text, options.dialect, extracted, std::move(parsed.tree), parsed.statements,
                                     ROOT_DIAGNOSTICS);
        includes = resolve_includes(parsed.statements, options, reader);
    }

    // Gathered only when some name needs it: most analyses have no unknown model.
    std::optional<SymbolTable> included;
    const auto defined_elsewhere = [&](std::string_view name) {
        if (!included) {
            included = included_definitions(includes);
        }
        return defines_model_or_subckt(*included, name);
    };
    std::vector<NetlistDiagnostic> unknown = first_unknown_models(
        analysis.symbols, defined_elsewhere, KEPT_DIAGNOSTICS_PER_KIND, analysis.omitted_diagnostics);

    std::vector<NetlistDiagnostic> merged = std::move(analysis.diagnostics);
    merged.reserve(merged.size() + unknown.size() + includes.diagnostics.size());
    merged.insert(merged.end(), std::make_move_iterator(unknown.begin()), std::make_move_iterator(unknown.end()));
    merged.insert(merged.end(), includes.diagnostics.begin(), includes.diagnostics.end());
    // Stable: at equal spans the root's own diagnostics stay ahead of include problems.
    sort_diagnostics(merged);
    dedup_diagnostics(merged);
    analysis.diagnostics = std::move(merged);
    return DocumentAnalysis{std::move(analysis), std::move(includes), reader.take_reads()};
}

}  // namespace spice
