// Open, change and close notifications, watched-file events, and the debounced analysis that
// follows every change.

#include <mutex>
#include <string>
#include <utility>

#include "backend.hpp"
#include "convert.hpp"
#include "stamped_loader.hpp"

namespace net_vane {

void apply_change(std::string& text, const lsp::TextDocumentContentChangeEvent& change) {
    if (!change.range) {
        text = change.text;
        return;
    }
    const std::size_t start = position_to_offset(text, change.range->start);
    const std::size_t end = position_to_offset(text, change.range->end);
    if (start <= end && end <= text.size()) text.replace(start, end - start, change.text);
}

void Backend::did_open(const lsp::DidOpenTextDocumentParams& params) {
    const lsp::TextDocumentItem& item = params.text_document;
    {
        const std::unique_lock lock(documents_->mutex);
        documents_->value.insert_or_assign(item.uri, Document{item.text, {}, {}, item.version, std::nullopt});
    }
    analyze_and_publish(item.uri, item.text, item.version);
}

void Backend::did_close(const lsp::DidCloseTextDocumentParams& params) {
    const std::string& uri = params.text_document.uri;
    cancel_pending(uri);
    {
        const std::unique_lock lock(documents_->mutex);
        if (const auto found = documents_->value.find(uri); found != documents_->value.end()) {
            documents_->value.erase(found);
        }
    }
    client_.publish_diagnostics(uri, {}, std::nullopt);
}

void Backend::did_change_watched_files(const lsp::DidChangeWatchedFilesParams&) {
    // Include cache: a file rewritten within one tick of its modification time keeps its
    // stamp, so everything is loaded again.
    include_cache_->clear();
    revalidate_all();
}

void Backend::did_change(const lsp::DidChangeTextDocumentParams& params) {
    const std::string& uri = params.text_document.uri;
    {
        // The version and every edit of one notification are applied under one hold of the
        // lock, in order, each edit on the text left by the one before. Notifications of one
        // document keep their arrival order because the serving loop runs this handler whole
        // before it handles the next message.
        const std::unique_lock lock(documents_->mutex);
        if (const auto found = documents_->value.find(uri); found != documents_->value.end()) {
            Document& document = found->second;
            document.version = params.text_document.version;
            for (const auto& change : params.content_changes) apply_change(document.text, change);
            document.analysis_inputs.reset();  // freshness: the stored analysis no longer describes the text
        }
    }
    schedule_analysis(uri);
}

void Backend::schedule_analysis(std::string uri) {
    cancel_pending(uri);
    // The task owns a copy of the server object (its shared handles) and of the URI.
    TaskHandle handle = TaskHandle::spawn_after(
        executor_, DEBOUNCE_DELAY,
        [backend = Backend(*this), uri](const TaskControl& control) { backend.analysis_task(control, uri); });
    Guarded<PendingMap>& pending = *pending_;
    const std::unique_lock lock(pending.mutex);
    pending.value.insert_or_assign(std::move(uri), std::move(handle));
}

// Runs after the delay. An abort is honoured at every point where the task would wait for a
// lock or for the client; between them the task runs on and a stale result is caught by the
// version-and-text test of the store step.
void Backend::analysis_task(const TaskControl& control, const std::string& uri) const {
    std::string text;
    std::int32_t version = 0;
    if (control.stop_requested()) return;
    {
        const std::shared_lock lock(documents_->mutex);
        const auto found = documents_->value.find(uri);
        if (found == documents_->value.end()) return;
        text = found->second.text;
        version = found->second.version;
    }

    if (control.stop_requested()) return;
    const spice::Dialect dialect = current_dialect();
    if (control.stop_requested()) return;
    const Settings settings = current_settings();
    if (control.stop_requested()) return;
    StampedLoader loader(build_overlay());

    const spice::AnalysisOptions options = make_analysis_options(uri, dialect, settings);
    spice::DocumentAnalysis result = spice::analyze_document(text, options, loader, include_cache_.get());
    result.analysis.tree.reset();
    std::vector<lsp::Diagnostic> diagnostics = to_lsp_diagnostics(std::move(result.analysis.diagnostics), text);

    if (control.stop_requested()) return;
    {
        const std::unique_lock lock(documents_->mutex);
        const auto found = documents_->value.find(uri);
        if (found == documents_->value.end() || found->second.version != version || found->second.text != text) {
            return;
        }
        found->second.symbol_table = std::move(result.analysis.symbols);
        found->second.include_context = std::move(result.includes);
        found->second.analysis_inputs = AnalysisInputs{version, dialect, settings, std::move(result.reads)};
    }

    if (control.stop_requested()) return;
    client_.publish_diagnostics(uri, std::move(diagnostics), version);

    if (control.stop_requested()) return;
    std::optional<TaskHandle> finished;
    {
        const std::unique_lock lock(pending_->mutex);
        if (const auto found = pending_->value.find(uri);
            found != pending_->value.end() && found->second.is_finished()) {
            finished = std::move(found->second);
            pending_->value.erase(found);
        }
    }
}

}  // namespace net_vane
