// Analysis of open documents outside the debounce task: a run over the current dialect,
// settings and open texts, and the operations that store and publish its result.

#include <mutex>
#include <string>
#include <utility>

#include "backend.hpp"
#include "convert.hpp"
#include "file_uri.hpp"
#include "stamped_loader.hpp"

namespace net_vane {

std::vector<DocumentSnapshot> snapshot_documents(const DocumentMap& documents) {
    std::vector<DocumentSnapshot> snapshot;
    snapshot.reserve(documents.size());
    for (const auto& [uri, document] : documents) snapshot.push_back({uri, document.text, document.version});
    return snapshot;
}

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

// The open texts by path, as views into the documents; the caller holds the documents lock.
OpenTexts open_texts_of(const DocumentMap& documents) {
    OpenTexts texts;
    for (const auto& [uri, document] : documents) add_open_text(texts, uri, document.text);
    return texts;
}

DocumentOverlay Backend::build_overlay() const {
    DocumentOverlay overlay;
    const std::shared_lock lock(documents_->mutex);
    for (const auto& [uri, document] : documents_->value) add_to_overlay(overlay, uri, document.text);
    return overlay;
}

AnalysisRun Backend::run_analysis(std::string_view uri, std::string_view text) const {
    const spice::Dialect dialect = current_dialect();
    Settings settings = current_settings();
    StampedLoader loader(build_overlay());
    const spice::AnalysisOptions options = make_analysis_options(uri, dialect, settings);
    spice::DocumentAnalysis result = spice::analyze_document(text, options, loader, include_cache_.get());
    result.analysis.tree.reset();
    return {to_lsp_diagnostics(std::move(result.analysis.diagnostics), text), std::move(result.analysis.symbols),
            std::move(result.includes), result.analysis.extracted,
            AnalysisInputs{0, dialect, std::move(settings), std::move(result.reads)}};
}

void Backend::analyze_and_publish(const std::string& uri, std::string_view text, std::int32_t version) {
    AnalysisRun run = run_analysis(uri, text);
    {
        const std::unique_lock lock(documents_->mutex);
        if (const auto found = documents_->value.find(uri); found != documents_->value.end()) {
            Document& document = found->second;
            document.symbol_table = std::move(run.symbols);
            document.include_context = std::move(run.includes);
            // Freshness: the record is kept only for a result of the document's present text.
            run.inputs.version = version;
            document.analysis_inputs.reset();
            if (document.version == version && document.text == text) document.analysis_inputs = std::move(run.inputs);
        }
    }
    if (run.extracted) {
        const Settings settings = current_settings();
        client_.log_message(lsp::message_type_info, "extracted analysis mode for " + uri + " (" +
                                                         std::to_string(text.size()) + " bytes, threshold " +
                                                         std::to_string(settings.extracted_byte_threshold) +
                                                         ") \xE2\x80\x94 instance indexing disabled");
    }
    client_.publish_diagnostics(uri, std::move(run.diagnostics), version);
}

void Backend::refresh_analysis(std::string_view uri) {
    const spice::Dialect dialect = current_dialect();
    const Settings settings = current_settings();
    std::string text;
    std::int32_t version = 0;
    {
        const std::shared_lock lock(documents_->mutex);
        const auto found = documents_->value.find(uri);
        if (found == documents_->value.end()) return;
        const Document& document = found->second;
        // Freshness: the stored analysis stands while nothing it read has changed.
        if (document.analysis_inputs &&
            analysis_is_current(*document.analysis_inputs, document.include_context, document.version, dialect,
                                settings, open_texts_of(documents_->value))) {
            return;
        }
        text = document.text;
        version = document.version;
    }
    AnalysisRun run = run_analysis(uri, text);
    {
        const std::unique_lock lock(documents_->mutex);
        const auto found = documents_->value.find(uri);
        if (found == documents_->value.end() || found->second.version != version || found->second.text != text) {
            return;
        }
        found->second.symbol_table = std::move(run.symbols);
        found->second.include_context = std::move(run.includes);
        run.inputs.version = version;
        found->second.analysis_inputs = std::move(run.inputs);
    }
}

void Backend::revalidate_all() {
    std::vector<DocumentSnapshot> snapshot;
    {
        const std::shared_lock lock(documents_->mutex);
        snapshot = snapshot_documents(documents_->value);
    }
    for (const DocumentSnapshot& document : snapshot) analyze_and_publish(document.uri, document.text, document.version);
}

}  // namespace net_vane
