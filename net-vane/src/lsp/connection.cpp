#include "lsp/connection.hpp"

#include <array>
#include <string>
#include <utility>

#include "support/write_all.hpp"

namespace net_vane::lsp {

Connection::Connection(Sink sink) : sink_(std::move(sink)) {}

void Connection::send(const nlohmann::json& message, Delivery delivery) {
    // Text that came from the client is valid UTF-8; anything else is replaced rather than thrown.
    send_body(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), delivery);
}

void Connection::send_body(std::string_view body, Delivery delivery) {
    const std::scoped_lock lock(output_mutex_);
    if (delivery == Delivery::WhileInitialized) {
        const ConnectionState state = state_.load();
        if (state != ConnectionState::Initialized && state != ConnectionState::ShutDown) {
            return;
        }
    }
    if (open_ && !sink_(body)) {
        open_ = false;
    }
}

void Connection::set_state(ConnectionState state) {
    const std::scoped_lock lock(output_mutex_);
    state_.store(state);
}

void Connection::close() {
    const std::scoped_lock lock(output_mutex_);
    open_ = false;
}

Connection::Sink framed_fd_sink(int fd) {
    return [fd](std::string_view body) {
        // The header and the body go out together, without copying a body of many megabytes
        // behind its header first.
        const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        std::array<std::string_view, 2> parts{header, body};
        return !write_all_gathered(fd, parts);
    };
}

}  // namespace net_vane::lsp
