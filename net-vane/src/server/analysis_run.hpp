#pragma once

// The one road from a document to its analysis: the options from the configuration in force,
// a loader that serves includes from the open texts and then from disk (files on disk shared
// through the server's include cache), analyze_document, and the diagnostics converted for
// publication against the document's own line index.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp/protocol.hpp"
#include "server/document_overlay.hpp"
#include "server/document_store.hpp"
#include "server/file_stamp.hpp"
#include "server/settings.hpp"
#include "spice/dialect.hpp"
#include "spice/include_cache.hpp"
#include "spice/includes.hpp"

namespace net_vane {

// A document publishes at most this many problems, the first in order; one more entry then
// tells how many were left out.
inline constexpr std::size_t PUBLISHED_DIAGNOSTIC_LIMIT = 10000;

// The options of one analysis of the document at `uri`: its directory as the base directory
// ("." when the URI names no local file or the path has no parent) and the given values.
[[nodiscard]] spice::AnalysisOptions make_analysis_options(std::string_view uri, spice::Dialect dialect,
                                                           const Settings& settings);

// What an analysis reads besides its own document and configuration: the open texts, by path;
// the include cache that shares included files on disk between analyses (none: every file is
// loaded for the analysis alone); and the stamper of files on disk, never null. Analyses that
// run one after another while no document changes share one. The cache and the stamper are
// borrowed and must outlive the environment.
struct AnalysisEnvironment {
    std::shared_ptr<const DocumentOverlay> overlay;
    spice::IncludeCache* include_cache = nullptr;
    const FileStamper* stamper = nullptr;
};

// The overlay of the given open documents: each under its file path and that path's canonical
// form (found when the document was opened), sharing the texts; and the cache and stamper to use.
[[nodiscard]] AnalysisEnvironment make_analysis_environment(const std::vector<OpenText>& open_texts,
                                                            spice::IncludeCache* include_cache,
                                                            const FileStamper& stamper);

// The diagnostics as published: converted against `index`, in order, at most
// PUBLISHED_DIAGNOSTIC_LIMIT of them, and when problems were left out (`omitted` counts those
// the analysis did not collect), one Information entry "{n} more problems not shown" at the range
// of the first problem not shown.
[[nodiscard]] std::vector<lsp::Diagnostic> published_diagnostics(std::vector<spice::NetlistDiagnostic> diagnostics,
                                                                 std::size_t omitted, const PositionIndex& index);

struct AnalysisRun {
    // Symbols and includes, stamped with the generations the analysis started from.
    std::shared_ptr<const StoredAnalysis> analysis;
    std::vector<lsp::Diagnostic> diagnostics;
    bool extracted = false;
};

[[nodiscard]] AnalysisRun run_analysis(const AnalysisSource& source, const AnalysisEnvironment& environment);

}  // namespace net_vane
