#include "lsp/connection.hpp"

#include <array>
#include <string>
#include <utility>

#include "support/write_all.hpp"

namespace net_vane::lsp {

Connection::Connection(Sink sink, PieceSink pieces) : sink_(std::move(sink)), pieces_(std::move(pieces)) {}

void Connection::send(const nlohmann::json& message, Delivery delivery) {
    // Text that came from the client is valid UTF-8; anything else is replaced rather than thrown.
    send_body(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), delivery);
}

bool Connection::may_send(Delivery delivery) const noexcept {
    if (!open_) {
        return false;
    }
    if (delivery == Delivery::WhileInitialized) {
        const ConnectionState state = state_.load();
        return state == ConnectionState::Initialized || state == ConnectionState::ShutDown;
    }
    return true;
}

void Connection::send_body(std::string_view body, Delivery delivery) {
    const std::scoped_lock lock(output_mutex_);
    if (may_send(delivery) && !sink_(body)) {
        open_ = false;
    }
}

void Connection::send_body_pieces(std::size_t length, const Producer& produce, Delivery delivery) {
    const std::scoped_lock lock(output_mutex_);
    if (!may_send(delivery)) {
        return;
    }
    if (pieces_) {
        open_ = pieces_(length, produce);
        return;
    }
    std::string body;
    body.reserve(length);
    produce([&body](std::string_view piece) { body.append(piece); });
    open_ = sink_(body);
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

Connection::PieceSink framed_fd_piece_sink(int fd) {
    return [fd](std::size_t length, const Connection::Producer& produce) {
        bool written = !write_all(fd, "Content-Length: " + std::to_string(length) + "\r\n\r\n");
        // Once a write has failed, the rest is produced and dropped: the output is gone for good.
        produce([&](std::string_view piece) { written = written && !write_all(fd, piece); });
        return written;
    };
}

}  // namespace net_vane::lsp
