#include "lsp/client.hpp"

#include <utility>

namespace net_vane::lsp {
namespace {

nlohmann::json notification(const char* method, nlohmann::json params) {
    return nlohmann::json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace

ProtocolClient::ProtocolClient(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

void ProtocolClient::log_message(int type, std::string message) const {
    connection_->send(notification("window/logMessage", LogMessageParams{type, std::move(message)}));
}

void ProtocolClient::publish_diagnostics(std::string uri, std::vector<Diagnostic> diagnostics,
                                         std::optional<std::int32_t> version) const {
    connection_->send(notification("textDocument/publishDiagnostics",
                                   PublishDiagnosticsParams{std::move(uri), std::move(diagnostics), version}),
                      Connection::Delivery::while_initialized);
}

}  // namespace net_vane::lsp
