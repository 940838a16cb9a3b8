// The server object (backend.hpp): its state and the life-cycle and configuration handlers. The
// document notifications are in backend_documents.cpp, the requests in backend_requests.cpp and
// the analysis steps in backend_analysis.cpp.

#include "backend.hpp"

#include <utility>

namespace net_vane {

namespace {

using Json = nlohmann::json;

// The dialect named by the "dialect" member of a settings object, when it is a string.
std::optional<spice::Dialect> dialect_member(const Json& section) {
    // A section that is not an object, such as the null value initialize passes when the client
    // sent no options, gives no dialect, and so does a missing or non-string member.
    if (!section.is_object()) return std::nullopt;
    const auto found = section.find("dialect");
    if (found == section.end() || !found->is_string()) return std::nullopt;
    // Any string gives an engaged result, so a present string member always counts as a dialect
    // given, whatever text it holds.
    return spice::parse_dialect_or_default(found->get_ref<const std::string&>());
}

// Copied into a std::string so it can be joined with the rest of a log message.
std::string text_of(spice::Dialect dialect) { return std::string(spice::dialect_setting_text(dialect)); }

}  // namespace

// All state sits behind one shared pointer so debounce tasks can hold a weak handle and end at
// once after the server object is gone.
Backend::Backend(lsp::ProtocolClient client, asio::thread_pool::executor_type executor, BackendOptions options)
    : state_(std::make_shared<State>(std::move(client), std::move(executor), std::move(options))) {}

// The same two cancellations as shutdown, so a server dropped without a shutdown request still
// leaves no task asleep.
Backend::~Backend() {
    state_->scheduler.cancel_all();
    state_->trimmer.cancel();
}

std::shared_ptr<lsp::ProtocolHandler> make_backend_handler(lsp::ProtocolClient client, Runtime& runtime) {
    return std::make_shared<Backend>(std::move(client), runtime.pool().get_executor());
}

spice::Dialect Backend::current_dialect() const { return state_->documents.dialect(); }

Settings Backend::current_settings() const { return state_->documents.settings(); }

void Backend::set_dialect(spice::Dialect dialect) { state_->documents.set_dialect(dialect); }

void Backend::set_settings(Settings settings) { state_->documents.set_settings(std::move(settings)); }

// With no options, or options that are not an object, the dialect becomes hspice and the settings
// keep what they held; an object replaces both, the dialect falling back to hspice when its member
// is missing.
lsp::InitializeResult Backend::initialize(const lsp::InitializeParams& params) {
    static const Json ABSENT;
    const Json& options = params.initialization_options ? *params.initialization_options : ABSENT;
    set_dialect(dialect_member(options).value_or(spice::Dialect::Hspice));
    if (options.is_object()) set_settings(settings_from_json(options));

    lsp::InitializeResult result;
    // Incremental sync: change notifications carry edits, which the document store applies, rather
    // than whole texts.
    result.capabilities.text_document_sync = {.open_close = true, .change = lsp::TextDocumentSyncKind::Incremental};
    result.capabilities.hover_provider = true;
    result.capabilities.definition_provider = true;
    result.capabilities.references_provider = true;
    result.capabilities.document_symbol_provider = true;
    result.capabilities.document_formatting_provider = true;
    result.capabilities.document_range_formatting_provider = true;
    result.server_info = {.name = "net-vane", .version = "0.1.0"};
    return result;
}

void Backend::initialized(const lsp::InitializedParams&) {
    state_->client.log_message(lsp::MessageType::Info, "net-vane ready (dialect=" + text_of(current_dialect()) + ")");
}

void Backend::shutdown() {
    state_->scheduler.cancel_all();
    state_->trimmer.cancel();
}

// Only the netVane member of an object is read. Example: the same dialect with equal settings
// changes nothing and starts no analysis, while a differing dialect alone logs the switch and
// revalidates every open document once.
void Backend::did_change_configuration(const lsp::DidChangeConfigurationParams& params) {
    if (!params.settings.is_object()) return;
    const auto section = params.settings.find("netVane");
    if (section == params.settings.end()) return;

    const std::optional<spice::Dialect> new_dialect = dialect_member(*section);
    Settings new_settings = settings_from_json(*section);
    bool changed = false;

    if (new_dialect) {
        const spice::Dialect old_dialect = current_dialect();
        if (old_dialect != *new_dialect) {
            set_dialect(*new_dialect);
            state_->client.log_message(lsp::MessageType::Info, "dialect changed: " + text_of(old_dialect) +
                                                                   " \xE2\x86\x92 " + text_of(*new_dialect));
            changed = true;
        }
    }
    if (current_settings() != new_settings) {
        set_settings(std::move(new_settings));
        changed = true;
    }
    if (changed) revalidate_all();
}

}  // namespace net_vane
