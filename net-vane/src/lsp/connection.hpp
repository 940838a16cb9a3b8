#pragma once

// What the serving loop and every client handle share: the life-cycle state and the one guarded
// output. Messages are sent whole under one lock, so answers from the loop and notifications
// from worker threads never interleave; once the output has failed or been closed, later
// messages are dropped without a word. Every member may be called from any thread at once.

#include <atomic>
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

    explicit Connection(Sink sink);

    // When a message may go out: always, or only while the state is initialized or shut down.
    enum class Delivery : std::uint8_t { Always, WhileInitialized };

    // Sends one message body (JSON text); dropped after a failure of the sink or after `close`,
    // and, for `while_initialized`, in the other states. The state is tested under the output
    // lock, so a message tested before a change of state cannot go out after it.
    void send_body(std::string_view body, Delivery delivery = Delivery::Always);
    // Sends one message given as the library's value.
    void send(const nlohmann::json& message, Delivery delivery = Delivery::Always);
    // Drops every later message.
    void close();

    [[nodiscard]] ConnectionState state() const noexcept { return state_.load(); }
    void set_state(ConnectionState state);

private:
    std::mutex output_mutex_;
    Sink sink_;
    bool open_ = true;
    std::atomic<ConnectionState> state_{ConnectionState::NotInitialized};
};

// A sink that writes framed messages ("Content-Length" header and body) to a file descriptor.
// It borrows `fd`, which it never closes and which must stay open while the sink may be
// called. It takes no lock of its own: the Connection calls it under its output lock.
[[nodiscard]] Connection::Sink framed_fd_sink(int fd);

}  // namespace net_vane::lsp
