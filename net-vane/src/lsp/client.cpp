/*
 * Wraps a shared Connection so that protocol notifications become JSON message bodies sent over
 * it.
 */
#include "lsp/client.hpp"

#include <utility>

#include "lsp/outgoing.hpp"

namespace net_vane::lsp {

ProtocolClient::ProtocolClient(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

void ProtocolClient::log_message(MessageType type, std::string message) const {
    // The default delivery is used, so log lines go out even before initialize.
    connection_->send_body(notification_message("window/logMessage", LogMessageParams{type, std::move(message)}));
}

void ProtocolClient::publish_diagnostics(std::string uri, std::vector<Diagnostic> diagnostics,
                                         std::optional<std::int32_t> version) const {
    // WhileInitialized drops diagnostics computed before initialize completes or after exit.
    connection_->send_body(
        notification_message("textDocument/publishDiagnostics",
                             PublishDiagnosticsParams{std::move(uri), std::move(diagnostics), version}),
        Connection::Delivery::WhileInitialized);
}

}  // namespace net_vane::lsp
