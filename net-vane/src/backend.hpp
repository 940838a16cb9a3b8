#pragma once

// The server object: the handlers of the protocol methods that the server serves, over one
// shared state (the client handle, the document store with the configuration, the debounce
// scheduler, the memory trimmer) that debounce tasks reach through a weak handle. A close and a
// stored analysis free memory: each asks the trimmer to give it back once no analysis waits or
// runs.
//
// Locking: the store and the scheduler each have their own lock, and every step takes one of
// them, does one thing and releases it; neither is held across an analysis, a message to the
// client, a sleep or another lock. The one exception is the publication lock, taken by whoever
// stores an analysis and announces it, and by a close: it is held across the store step (or the
// close, each taking the store's lock inside it, always in that order) and the messages, so
// storing and publishing are one step, and so are closing and clearing. Publications of a
// document then go out in the order their analyses were stored, an analysis that is no longer
// current when its turn comes is neither stored nor published, and once a close's empty list
// is out nothing more of that document is published until it is opened again. Nobody waits for
// a task while holding it.
// The trimmer's lock is taken the same way, and a trim is asked for only once the publication
// lock has been released.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/thread_pool.hpp>

#include "lsp/client.hpp"
#include "lsp/handler.hpp"
#include "lsp/protocol.hpp"
#include "server/analysis_run.hpp"
#include "server/analysis_scheduler.hpp"
#include "server/document_store.hpp"
#include "server/file_stamp.hpp"
#include "server/memory_trim.hpp"
#include "server/runtime.hpp"
#include "server/settings.hpp"
#include "server/task_handle.hpp"
#include "spice/dialect.hpp"
#include "spice/include_cache.hpp"

namespace net_vane {

// How long a document must stay unchanged before its debounced analysis starts.
inline constexpr std::chrono::milliseconds DEBOUNCE_DELAY{150};

// How a server object runs; the server's own values unless a test puts in its own. Debounce
// tasks start `debounce` after the last change of their document; files on disk are stamped by
// `stamper`; `trim` gives freed memory back, `trim_delay` after the last close or stored
// analysis. Both kinds of task run on the server object's executor.
struct BackendOptions {
    std::chrono::steady_clock::duration debounce = DEBOUNCE_DELAY;
    FileStamper stamper{};
    MemoryTrimmer::Trim trim = release_free_memory;
    std::chrono::steady_clock::duration trim_delay = TRIM_DELAY;
};

class Backend final : public lsp::ProtocolHandler {
public:
    // A new server object: no documents or tasks, dialect hspice, default settings, running as
    // `options` say.
    Backend(lsp::ProtocolClient client, asio::thread_pool::executor_type executor, BackendOptions options = {});
    // Aborts the pending tasks and the waiting trim: a task still asleep at the end of serving
    // would never be woken.
    ~Backend() override;

    // Protocol handlers.
    lsp::InitializeResult initialize(const lsp::InitializeParams& params) override;
    void initialized(const lsp::InitializedParams& params) override;
    void shutdown() override;
    void did_open(lsp::DidOpenTextDocumentParams params) override;
    void did_change(const lsp::DidChangeTextDocumentParams& params) override;
    void did_close(const lsp::DidCloseTextDocumentParams& params) override;
    std::optional<lsp::Location> definition(const lsp::DefinitionParams& params) override;
    std::optional<std::vector<lsp::Location>> references(const lsp::ReferenceParams& params) override;
    std::optional<lsp::Hover> hover(const lsp::HoverParams& params) override;
    std::optional<lsp::DirectResult> document_symbol(const lsp::DocumentSymbolParams& params) override;
    std::optional<std::vector<lsp::TextEdit>> formatting(const lsp::DocumentFormattingParams& params) override;
    std::optional<std::vector<lsp::TextEdit>> range_formatting(
        const lsp::DocumentRangeFormattingParams& params) override;
    void did_change_configuration(const lsp::DidChangeConfigurationParams& params) override;
    void did_change_watched_files(const lsp::DidChangeWatchedFilesParams& params) override;

    // The dialect and the settings in force.
    [[nodiscard]] spice::Dialect current_dialect() const;
    [[nodiscard]] Settings current_settings() const;
    void set_dialect(spice::Dialect dialect);
    void set_settings(Settings settings);

    // The state, for tests to look at.
    [[nodiscard]] const DocumentStore& documents() const noexcept { return state_->documents; }
    [[nodiscard]] const AnalysisScheduler& scheduler() const noexcept { return state_->scheduler; }
    [[nodiscard]] const MemoryTrimmer& trimmer() const noexcept { return state_->trimmer; }

private:
    struct State {
        State(lsp::ProtocolClient client, asio::thread_pool::executor_type executor, BackendOptions options)
            : client(std::move(client)),
              scheduler(executor, options.debounce),
              trimmer(std::move(executor), options.trim_delay, std::move(options.trim),
                      [this] { return !scheduler.is_idle(); }),
              stamper(std::move(options.stamper)) {}

        // What an analysis started now reads besides its own document.
        [[nodiscard]] AnalysisEnvironment analysis_environment() {
            return make_analysis_environment(documents.open_texts(), &include_cache, stamper);
        }

        lsp::ProtocolClient client;
        DocumentStore documents;
        AnalysisScheduler scheduler;
        // After the scheduler that it asks whether the server is busy: it goes first.
        MemoryTrimmer trimmer;
        std::mutex publication;
        // Included files on disk shared by every analysis; it locks itself.
        spice::IncludeCache include_cache;
        const FileStamper stamper;
    };

    // How a finished analysis is announced when it is stored.
    enum class Announce : std::uint8_t {
        Nothing,            // a navigation request's own refresh
        Diagnostics,        // a debounced analysis
        ModeAndDiagnostics  // an immediate analysis: the extracted-mode message first
    };

    // Stores the run if it is still current and announces it; false when it was stale.
    static bool store(State& state, const AnalysisSource& source, AnalysisRun run, Announce announce);
    // Analyses and publishes one document at once, or every open document one after another,
    // with one overlay for all.
    void analyze_now(const AnalysisSource& source, const AnalysisEnvironment& environment);
    void revalidate_all();
    // Re-analyses an open document before a navigation request, without publishing.
    void refresh_analysis(std::string_view uri);
    // The body of a debounce task.
    static void debounced_analysis(State& state, const std::string& uri, const TaskControl& control);

    std::shared_ptr<State> state_;
};

// The handler that the serving loop drives: a new server object on the runtime's pool.
[[nodiscard]] std::shared_ptr<lsp::ProtocolHandler> make_backend_handler(lsp::ProtocolClient client, Runtime& runtime);

}  // namespace net_vane
