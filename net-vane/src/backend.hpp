#pragma once

// The server object: everything that outlives one protocol message (the client handle, the
// open documents, the pending debounce tasks, the dialect and the settings) and the handlers
// of the protocol methods that the server serves.
//
// Copies share state: a `Backend` is five shared handles, and each of the last four values
// sits behind its own read-write lock. Handlers run one at a time on the serving loop's
// thread; debounce tasks run on the runtime's workers with a copy of the object. Every step
// takes one lock and releases it before the next: no lock is held across an analysis, a
// publication, a log message, a sleep or another lock, except that hover reads the dialect
// while it holds the documents read lock (always in that order).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <asio/thread_pool.hpp>

#include "analysis_freshness.hpp"
#include "document_overlay.hpp"
#include "lsp/client.hpp"
#include "lsp/handler.hpp"
#include "lsp/protocol.hpp"
#include "runtime.hpp"
#include "settings.hpp"
#include "spice/dialect.hpp"
#include "spice/include_cache.hpp"
#include "spice/includes.hpp"
#include "spice/seeded_hash.hpp"
#include "spice/symbols.hpp"
#include "task_handle.hpp"

namespace net_vane {

// How long a document must stay unchanged before its debounced analysis starts.
inline constexpr std::chrono::milliseconds DEBOUNCE_DELAY{150};

struct Document {
    std::string text;
    // Both from the last stored analysis, which may describe an older text than `text`.
    spice::SymbolTable symbol_table;
    spice::IncludeContext include_context;
    std::int32_t version = 0;
    // What the stored analysis read, kept only while it describes `text`: navigation reuses
    // the analysis while analysis_is_current holds.
    std::optional<AnalysisInputs> analysis_inputs;
};

// Documents and tasks keyed by the document URI as the client wrote it.
using DocumentMap = std::unordered_map<std::string, Document, spice::SeededStringHash, std::equal_to<>>;
using PendingMap = std::unordered_map<std::string, TaskHandle, spice::SeededStringHash, std::equal_to<>>;

struct AnalysisRun {
    std::vector<lsp::Diagnostic> diagnostics;
    spice::SymbolTable symbols;
    spice::IncludeContext includes;
    bool extracted = false;
    AnalysisInputs inputs;  // its version is the caller's to fill
};

struct DocumentSnapshot {
    std::string uri;
    std::string text;
    std::int32_t version = 0;
};

// Copies of every open document, in the map's order; the caller holds the map's lock.
[[nodiscard]] std::vector<DocumentSnapshot> snapshot_documents(const DocumentMap& documents);

// Applies one content change to a text: a range edit (UTF-16 positions, clamped) replaces
// that range, a start after its end leaves the text alone, and no range replaces everything.
void apply_change(std::string& text, const lsp::TextDocumentContentChangeEvent& change);

// The options of one analysis of the document at `uri`: its directory as the base directory
// ("." when the URI names no local file or the path has no parent) and the given values.
[[nodiscard]] spice::AnalysisOptions make_analysis_options(std::string_view uri, spice::Dialect dialect,
                                                           const Settings& settings);

class Backend final : public lsp::ProtocolHandler {
public:
    // A new server object: no documents or tasks, dialect hspice, default settings. Debounce
    // tasks are spawned on `executor`.
    Backend(lsp::ProtocolClient client, asio::thread_pool::executor_type executor);
    // Shares every handle of `other`.
    Backend(const Backend& other);
    Backend& operator=(const Backend&) = delete;
    // The object made by the constructor above (not a copy) aborts the pending tasks when it
    // goes, at the end of serving: a task still asleep then would never be woken, and would
    // keep the stores alive through its own copy.
    ~Backend() override;

    // Protocol handlers.
    lsp::InitializeResult initialize(const lsp::InitializeParams& params) override;
    void initialized(const lsp::InitializedParams& params) override;
    void shutdown() override;
    void did_open(const lsp::DidOpenTextDocumentParams& params) override;
    void did_change(const lsp::DidChangeTextDocumentParams& params) override;
    void did_close(const lsp::DidCloseTextDocumentParams& params) override;
    std::optional<lsp::Location> definition(const lsp::DefinitionParams& params) override;
    std::optional<std::vector<lsp::Location>> references(const lsp::ReferenceParams& params) override;
    std::optional<lsp::Hover> hover(const lsp::HoverParams& params) override;
    std::optional<std::vector<lsp::DocumentSymbol>> document_symbol(const lsp::DocumentSymbolParams& params) override;
    std::optional<std::vector<lsp::TextEdit>> formatting(const lsp::DocumentFormattingParams& params) override;
    std::optional<std::vector<lsp::TextEdit>> range_formatting(
        const lsp::DocumentRangeFormattingParams& params) override;
    void did_change_configuration(const lsp::DidChangeConfigurationParams& params) override;
    void did_change_watched_files(const lsp::DidChangeWatchedFilesParams& params) override;

    // The dialect and the settings, each read or replaced under its own lock.
    [[nodiscard]] spice::Dialect current_dialect() const;
    [[nodiscard]] Settings current_settings() const;
    void set_dialect(spice::Dialect dialect);
    void set_settings(Settings settings);

    // Removes the URI's pending debounce task, if any, and aborts it.
    void cancel_pending(std::string_view uri);

    // Analysis outside the debounce task.
    [[nodiscard]] DocumentOverlay build_overlay() const;
    [[nodiscard]] AnalysisRun run_analysis(std::string_view uri, std::string_view text) const;
    // Stores the run in the document if it is still open, logs an extracted-mode run and
    // publishes with `version`, open or not.
    void analyze_and_publish(const std::string& uri, std::string_view text, std::int32_t version);
    // Re-analyses an open document without publishing; stores only if unchanged meanwhile.
    void refresh_analysis(std::string_view uri);
    void revalidate_all();

    // Starts the debounced analysis of a document, replacing its pending one.
    void schedule_analysis(std::string uri);

    // A copy of an open document, taken under the documents read lock.
    [[nodiscard]] std::optional<Document> find_document(std::string_view uri) const;
    // Whether a debounce task is recorded for the URI.
    [[nodiscard]] bool has_pending(std::string_view uri) const;

private:
    template <typename T>
    struct Guarded {
        mutable std::shared_mutex mutex;
        T value;
    };

    // Answers `read(document)` for the open document at `uri`, under the documents read lock
    // held until `read` returns; nothing (null) when the document is not open. `read` returns
    // the request's optional answer.
    template <typename Read>
    auto read_open_document(std::string_view uri, Read read) const
        -> decltype(read(std::declval<const Document&>())) {
        const std::shared_lock lock(documents_->mutex);
        const auto found = documents_->value.find(uri);
        if (found == documents_->value.end()) return std::nullopt;
        return read(found->second);
    }

    // The body of a debounce task; runs on a worker, on a copy of the server object.
    void analysis_task(const TaskControl& control, const std::string& uri) const;

    lsp::ProtocolClient client_;
    std::shared_ptr<Guarded<DocumentMap>> documents_;
    std::shared_ptr<Guarded<PendingMap>> pending_;
    std::shared_ptr<Guarded<spice::Dialect>> dialect_;
    std::shared_ptr<Guarded<Settings>> settings_;
    // Included files shared by every analysis; it locks itself.
    std::shared_ptr<spice::IncludeCache> include_cache_;
    // Where debounce tasks run: the runtime's worker pool (not state of the server).
    asio::thread_pool::executor_type executor_;
    bool owner_ = false;
};

// The handler that the serving loop drives: a new server object on the runtime's pool.
[[nodiscard]] std::shared_ptr<lsp::ProtocolHandler> make_backend_handler(lsp::ProtocolClient client,
                                                                         Runtime& runtime);

}  // namespace net_vane
