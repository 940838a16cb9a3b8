// Analyses outside the debounce task, and the one step that stores a finished analysis and
// announces it.

#include <mutex>
#include <string>
#include <utility>

#include "backend.hpp"
#include "server/analysis_freshness.hpp"

namespace net_vane {

bool Backend::store(State& state, const AnalysisSource& source, AnalysisRun run, Announce announce) {
    const std::string& uri = source.uri;
    {
        const std::scoped_lock lock(state.publication);
        if (!state.documents.store_if_current(uri, std::move(run.analysis))) return false;
        if (announce == Announce::ModeAndDiagnostics && run.extracted) {
            state.client.log_message(lsp::MessageType::Info,
                                     "extracted analysis mode for " + uri + " (" +
                                         std::to_string(source.text->view().size()) + " bytes, threshold " +
                                         std::to_string(source.configuration->settings.extracted_byte_threshold) +
                                         ") \xE2\x80\x94 instance indexing disabled");
        }
        if (announce != Announce::Nothing) {
            state.client.publish_diagnostics(uri, std::move(run.diagnostics), source.version);
        }
    }
    // The analysis replaced, and what this one freed while it ran, can go back to the system.
    state.trimmer.request();
    return true;
}

void Backend::analyze_now(const AnalysisSource& source, const AnalysisEnvironment& environment) {
    store(*state_, source, run_analysis(source, environment), Announce::ModeAndDiagnostics);
}

void Backend::revalidate_all() {
    // Nothing changes a document while the serving loop runs these analyses, so one overlay
    // serves them all.
    const std::vector<AnalysisSource> sources = state_->documents.analysis_sources();
    if (sources.empty()) return;
    const AnalysisEnvironment environment = state_->analysis_environment();
    for (const AnalysisSource& source : sources) analyze_now(source, environment);
}

void Backend::refresh_analysis(std::string_view uri) {
    // The stored analysis is read before the source, so it is never newer than the source.
    const std::optional<DocumentSnapshot> stored = state_->documents.snapshot(uri);
    const std::optional<AnalysisSource> source = state_->documents.analysis_source(uri);
    if (!stored || !source) return;
    const AnalysisEnvironment environment = state_->analysis_environment();
    // Freshness: the stored analysis stands while nothing it read has changed.
    if (analysis_is_current(*stored->analysis, source->stamp, *environment.overlay, state_->stamper)) return;
    store(*state_, *source, run_analysis(*source, environment), Announce::Nothing);
}

}  // namespace net_vane
