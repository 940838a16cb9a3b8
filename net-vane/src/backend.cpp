#include "backend.hpp"

#include <mutex>
#include <utility>

namespace net_vane {

namespace {

using Json = nlohmann::json;

// The dialect named by the "dialect" member of a settings object, when it is a string.
std::optional<spice::Dialect> dialect_member(const Json& section) {
    if (!section.is_object()) return std::nullopt;
    const auto found = section.find("dialect");
    if (found == section.end() || !found->is_string()) return std::nullopt;
    return spice::parse_dialect_or_default(found->get_ref<const std::string&>());
}

std::string text_of(spice::Dialect dialect) { return std::string(spice::dialect_setting_text(dialect)); }

}  // namespace

Backend::Backend(lsp::ProtocolClient client, asio::thread_pool::executor_type executor)
    : client_(std::move(client)),
      documents_(std::make_shared<Guarded<DocumentMap>>()),
      pending_(std::make_shared<Guarded<PendingMap>>()),
      dialect_(std::make_shared<Guarded<spice::Dialect>>()),
      settings_(std::make_shared<Guarded<Settings>>()),
      include_cache_(std::make_shared<spice::IncludeCache>()),
      executor_(std::move(executor)),
      owner_(true) {
    dialect_->value = spice::Dialect::Hspice;
}

Backend::Backend(const Backend& other)
    : lsp::ProtocolHandler(),
      client_(other.client_),
      documents_(other.documents_),
      pending_(other.pending_),
      dialect_(other.dialect_),
      settings_(other.settings_),
      include_cache_(other.include_cache_),
      executor_(other.executor_) {}

Backend::~Backend() {
    if (owner_) shutdown();
}

std::shared_ptr<lsp::ProtocolHandler> make_backend_handler(lsp::ProtocolClient client, Runtime& runtime) {
    return std::make_shared<Backend>(std::move(client), runtime.pool().get_executor());
}

spice::Dialect Backend::current_dialect() const {
    const std::shared_lock lock(dialect_->mutex);
    return dialect_->value;
}

Settings Backend::current_settings() const {
    const std::shared_lock lock(settings_->mutex);
    return settings_->value;
}

void Backend::set_dialect(spice::Dialect dialect) {
    const std::unique_lock lock(dialect_->mutex);
    dialect_->value = dialect;
}

void Backend::set_settings(Settings settings) {
    Settings old;
    {
        const std::unique_lock lock(settings_->mutex);
        old = std::exchange(settings_->value, std::move(settings));
    }
}

void Backend::cancel_pending(std::string_view uri) {
    std::optional<TaskHandle> removed;
    {
        const std::unique_lock lock(pending_->mutex);
        if (const auto found = pending_->value.find(uri); found != pending_->value.end()) {
            removed = std::move(found->second);
            pending_->value.erase(found);
            removed->abort();
        }
    }
}

bool Backend::has_pending(std::string_view uri) const {
    const std::shared_lock lock(pending_->mutex);
    return pending_->value.find(uri) != pending_->value.end();
}

std::optional<Document> Backend::find_document(std::string_view uri) const {
    const std::shared_lock lock(documents_->mutex);
    const auto found = documents_->value.find(uri);
    if (found == documents_->value.end()) return std::nullopt;
    return found->second;
}

lsp::InitializeResult Backend::initialize(const lsp::InitializeParams& params) {
    static const Json absent;
    const Json& options = params.initialization_options ? *params.initialization_options : absent;
    set_dialect(dialect_member(options).value_or(spice::Dialect::Hspice));
    if (options.is_object()) set_settings(settings_from_json(options));

    lsp::InitializeResult result;
    result.capabilities.text_document_sync = {.open_close = true, .change = 2};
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
    client_.log_message(lsp::message_type_info, "net-vane ready (dialect=" + text_of(current_dialect()) + ")");
}

void Backend::shutdown() {
    PendingMap removed;
    {
        const std::unique_lock lock(pending_->mutex);
        removed.swap(pending_->value);
        for (const auto& [uri, handle] : removed) handle.abort();
    }
}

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
            client_.log_message(lsp::message_type_info,
                                "dialect changed: " + text_of(old_dialect) + " \xE2\x86\x92 " + text_of(*new_dialect));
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
