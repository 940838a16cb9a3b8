/*
 * Builds and runs one document analysis: options from the URI and configuration, and an overlay of
 * open texts shared into the loader. The results are then split into a StoredAnalysis for
 * navigation and the diagnostics capped for publishing.
 */
#include "server/analysis_run.hpp"

#include <algorithm>
#include <string>

#include "convert.hpp"
#include "server/file_uri.hpp"
#include "server/stamped_loader.hpp"

namespace net_vane {

namespace {

// Fails to compile unless the analysis keeps more duplicate warnings than are published, which
// published_diagnostics relies on for the summary's range.
static_assert(spice::KEPT_DUPLICATE_WARNINGS > PUBLISHED_DIAGNOSTIC_LIMIT,
              "the first problem not shown must be among those the analysis keeps");

}  // namespace

spice::AnalysisOptions make_analysis_options(std::string_view uri, spice::Dialect dialect, const Settings& settings) {
    spice::AnalysisOptions options;
    options.base_dir = base_directory(uri);
    options.library_paths = settings.library_paths;
    options.max_depth = settings.max_depth;
    options.extracted_byte_threshold = settings.extracted_byte_threshold;
    options.dialect = dialect;
    options.analysis_mode = settings.analysis_mode;
    return options;
}

AnalysisEnvironment make_analysis_environment(const std::vector<OpenText>& open_texts,
                                              spice::IncludeCache* include_cache, const FileStamper& stamper) {
    auto overlay = std::make_shared<DocumentOverlay>();
    for (const OpenText& open : open_texts) {
        // Shares the document's string: the overlay keeps the text version alive, not a copy.
        add_to_overlay(*overlay, *open.overlay_keys, SharedString(open.text, &open.text->string()));
    }
    return AnalysisEnvironment{std::move(overlay), include_cache, &stamper};
}

std::vector<lsp::Diagnostic> published_diagnostics(std::vector<spice::NetlistDiagnostic> diagnostics,
                                                   std::size_t omitted, const PositionIndex& index) {
    const std::size_t shown = std::min(diagnostics.size(), PUBLISHED_DIAGNOSTIC_LIMIT);
    std::vector<lsp::Diagnostic> published;
    // One slot more when anything is left out, for the summary entry.
    published.reserve(shown + (diagnostics.size() + omitted > shown ? 1 : 0));
    for (std::size_t i = 0; i < shown; ++i) published.push_back(to_lsp_diagnostic(index, std::move(diagnostics[i])));
    const std::size_t not_shown = diagnostics.size() - shown + omitted;
    // The analysis keeps every problem up to the first one not shown (see the assertion above).
    if (not_shown > 0 && shown < diagnostics.size()) {
        // Example: 10003 diagnostics with 5 omitted shows 10000, then a summary at the range of
        // diagnostics[10000] reading "8 more problems not shown". With no diagnostic past the
        // limit, no summary is added, as it has no range to borrow.
        lsp::Diagnostic more = to_lsp_diagnostic(index, std::move(diagnostics[shown]));
        more.severity = lsp::DiagnosticSeverity::Information;
        // Its code is cleared and its severity lowered, so only the range remains of the problem
        // it was built from.
        more.code.reset();
        more.message = std::to_string(not_shown) + " more problems not shown";
        published.push_back(std::move(more));
    }
    return published;
}

AnalysisRun run_analysis(const AnalysisSource& source, const AnalysisEnvironment& environment) {
    const DocumentText& text = *source.text;
    const Configuration& configuration = *source.configuration;
    // Open documents carry no stamp, so the cache only ever shares files read from disk.
    StampedLoader loader(environment.overlay, *environment.stamper);
    const spice::AnalysisOptions options =
        make_analysis_options(source.uri, configuration.dialect, configuration.settings);
    spice::DocumentAnalysis result = spice::analyze_document(text.view(), options, loader, environment.include_cache);
    // The syntax tree is not kept in the StoredAnalysis, so it is released before the remaining
    // results are moved out.
    result.analysis.tree.reset();
    std::vector<lsp::Diagnostic> diagnostics = published_diagnostics(std::move(result.analysis.diagnostics),
                                                                     result.analysis.omitted_diagnostics, text.index());
    auto stored = std::make_shared<StoredAnalysis>(StoredAnalysis{
        std::move(result.analysis.symbols), std::move(result.includes), source.stamp, std::move(result.reads)});
    // Built from the symbols after they moved into the stored analysis, the copy it will live
    // beside.
    stored->occurrence_index = OccurrenceIndex(stored->symbols.occurrences);
    return AnalysisRun{std::move(stored), std::move(diagnostics), result.analysis.extracted};
}

}  // namespace net_vane
