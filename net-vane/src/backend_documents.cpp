// Open, change and close notifications, watched-file events, and the debounced analysis that
// follows every change.

#include <string>
#include <utility>

#include "backend.hpp"

namespace net_vane {

void Backend::did_open(lsp::DidOpenTextDocumentParams params) {
    lsp::TextDocumentItem& item = params.text_document;
    const std::string uri = item.uri;
    state_->documents.open(std::move(item.uri), std::move(item.text), item.version);
    const std::optional<AnalysisSource> source = state_->documents.analysis_source(uri);
    if (source) analyze_now(*source, state_->analysis_environment());
}

void Backend::did_close(const lsp::DidCloseTextDocumentParams& params) {
    const std::string& uri = params.text_document.uri;
    // Cancelling never waits for the task: one that is already storing goes on.
    state_->scheduler.cancel(uri);
    {
        // Closing and clearing are one step under the publication lock, as storing and
        // publishing are: an analysis stored before the close is published before the empty
        // list, and one that comes after finds the document closed and publishes nothing.
        const std::scoped_lock lock(state_->publication);
        state_->documents.close(uri);
        state_->client.publish_diagnostics(uri, {}, std::nullopt);
    }
    // What the close freed goes back to the system once the server is quiet.
    state_->trimmer.request();
}

void Backend::did_change_watched_files(const lsp::DidChangeWatchedFilesParams&) {
    // Include cache: a file rewritten within one tick of its modification time keeps its
    // stamp, and a file system whose clock runs behind this machine's makes such a stamp look
    // settled, so everything is loaded again.
    state_->include_cache.clear();
    state_->documents.refresh_overlay_keys();
    revalidate_all();
}

void Backend::did_change(const lsp::DidChangeTextDocumentParams& params) {
    const std::string& uri = params.text_document.uri;
    // The version and every edit of one notification change the document in one step.
    // Notifications of one document keep their arrival order because the serving loop runs
    // this handler whole before it handles the next message.
    state_->documents.change(uri, params.text_document.version, params.content_changes);
    // A task that must not keep the server alive: it ends at once when the server has gone.
    state_->scheduler.schedule(uri, [state = std::weak_ptr<State>(state_), uri](const TaskControl& control) {
        if (const std::shared_ptr<State> alive = state.lock()) debounced_analysis(*alive, uri, control);
    });
}

// Runs after the delay on a worker. An abort is honoured before the analysis and before the
// store step; whatever happens in between, a stale result fails the store step's test.
void Backend::debounced_analysis(State& state, const std::string& uri, const TaskControl& control) {
    if (control.stop_requested()) return;
    const std::optional<AnalysisSource> source = state.documents.analysis_source(uri);
    if (!source) return;
    AnalysisRun run = run_analysis(*source, state.analysis_environment());
    if (control.stop_requested()) return;
    store(state, *source, std::move(run), Announce::Diagnostics);
}

}  // namespace net_vane
