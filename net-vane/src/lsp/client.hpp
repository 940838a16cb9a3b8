#pragma once

// The server's handle for sending notifications to the client. Copies share one connection;
// every operation is safe to call from any thread and never waits for the client.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lsp/connection.hpp"
#include "lsp/protocol.hpp"

namespace net_vane::lsp {

class ProtocolClient {
public:
    explicit ProtocolClient(std::shared_ptr<Connection> connection);

    // "window/logMessage", sent in every state of the connection.
    void log_message(MessageType type, std::string message) const;

    // "textDocument/publishDiagnostics", sent only while the connection is initialized or shut
    // down; dropped otherwise.
    void publish_diagnostics(std::string uri, std::vector<Diagnostic> diagnostics,
                             std::optional<std::int32_t> version) const;

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace net_vane::lsp
