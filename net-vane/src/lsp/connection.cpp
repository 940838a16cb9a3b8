#include "lsp/connection.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include <unistd.h>

namespace net_vane::lsp {

Connection::Connection(Sink sink) : sink_(std::move(sink)) {}

void Connection::send(const nlohmann::json& message, Delivery delivery) {
    // Text that came from the client is valid UTF-8; anything else is replaced rather than thrown.
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::scoped_lock lock(output_mutex_);
    if (delivery == Delivery::while_initialized) {
        const ConnectionState state = state_.load();
        if (state != ConnectionState::initialized && state != ConnectionState::shut_down) {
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
        std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        message.append(body);
        std::string_view rest = message;
        while (!rest.empty()) {
            const ssize_t written = ::write(fd, rest.data(), rest.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    };
}

}  // namespace net_vane::lsp
