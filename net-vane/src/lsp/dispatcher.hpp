#pragma once

// Dispatch of decoded messages: routing, the life cycle of the connection, and the error answers
// that the protocol layer gives by itself. Messages are dispatched one at a time and each
// handler runs to its end before the next message is taken, so every request is answered
// before the next one is looked at. A Dispatcher borrows its connection and handler, which
// must outlive it, and is used by one thread: the serving loop's.

#include <functional>
#include <string>

#include "lsp/connection.hpp"
#include "lsp/handler.hpp"
#include "lsp/message.hpp"

namespace net_vane::lsp {

class Dispatcher {
public:
    // Tells whether a cancellation of the request with this id, or an "exit", is already waiting
    // to be dispatched; such a request is answered "Canceled" instead of running.
    using CancelProbe = std::function<bool(const RequestId&)>;

    Dispatcher(Connection& connection, ProtocolHandler& handler) : connection_(connection), handler_(handler) {}

    // Handles one message, writing its answer if it gets one; its parameters are used up.
    // Exceptions of the handler pass through: they are failures of the server, not of the input.
    void dispatch(Message& message, const CancelProbe& cancelled);

private:
    template <typename Params>
    bool decode(Message& message, Params& params, std::string& error);
    template <typename Params, typename Run>
    void run_request(Message& message, const CancelProbe& cancelled, Run run);
    template <typename Params, typename Run>
    void run_notification(Message& message, Run run);
    void run_initialize(Message& message);
    void run_shutdown(const Message& message, const CancelProbe& cancelled);
    void run_by_default(const Message& message, const CancelProbe& cancelled);
    void answer_error(const Message& message, ErrorCode code, std::string_view text);

    Connection& connection_;
    ProtocolHandler& handler_;
};

}  // namespace net_vane::lsp
