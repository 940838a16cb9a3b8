#pragma once

// What the serving loop and every client handle share: the life-cycle state and the one guarded
// output. Messages are sent whole under one lock, so answers from the loop and notifications
// from worker threads never interleave; once the output has failed or been closed, later
// messages are dropped without a word. Every member may be called from any thread at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

enum class ConnectionState : std::uint8_t { NotInitialized, Initializing, Initialized, ShutDown, Exited };

class Connection {
public:
    // Takes one message body (JSON text); returns false when the output has failed for good.
    using Sink = std::function<bool(std::string_view body)>;
    // Gives the pieces of one message body in order, each to `piece`.
    using Producer = std::function<void(const std::function<void(std::string_view)>& piece)>;
    // Takes one message body of `length` bytes that `produce` gives piece by piece; returns false
    // when the output has failed for good.
    using PieceSink = std::function<bool(std::size_t length, const Producer& produce)>;

    // Without a piece sink, a body given in pieces is gathered and goes to `sink` whole.
    explicit Connection(Sink sink, PieceSink pieces = {});

    // When a message may go out: always, or only while the state is initialized or shut down.
    enum class Delivery : std::uint8_t { Always, WhileInitialized };

    // Sends one message body (JSON text); dropped after a failure of the sink or after `close`,
    // and, for `while_initialized`, in the other states. The state is tested under the output
    // lock, so a message tested before a change of state cannot go out after it.
    void send_body(std::string_view body, Delivery delivery = Delivery::Always);
    // The same for a body of exactly `length` bytes that `produce` gives piece by piece, so that
    // a body of a hundred megabytes is never held whole; `produce` runs under the output lock.
    void send_body_pieces(std::size_t length, const Producer& produce, Delivery delivery = Delivery::Always);
    // Sends one message given as the library's value.
    void send(const nlohmann::json& message, Delivery delivery = Delivery::Always);
    // Drops every later message.
    void close();

    [[nodiscard]] ConnectionState state() const noexcept { return state_.load(); }
    void set_state(ConnectionState state);

private:
    // Under the output lock: whether a message of `delivery` may go out now.
    [[nodiscard]] bool may_send(Delivery delivery) const noexcept;

    std::mutex output_mutex_;
    Sink sink_;
    PieceSink pieces_;
    bool open_ = true;
    std::atomic<ConnectionState> state_{ConnectionState::NotInitialized};
};

// A sink that writes framed messages ("Content-Length" header and body) to a file descriptor.
// It borrows `fd`, which it never closes and which must stay open while the sink may be
// called. It takes no lock of its own: the Connection calls it under its output lock.
[[nodiscard]] Connection::Sink framed_fd_sink(int fd);
// The same for bodies given in pieces: the header, then each piece as it comes.
[[nodiscard]] Connection::PieceSink framed_fd_piece_sink(int fd);

}  // namespace net_vane::lsp
