/*
 * Routes each incoming message to the protocol handler according to its method and the
 * connection's life-cycle state. dispatch first drops responses and everything after exit, and
 * answers unknown requests. It then enforces the initialize/shutdown order and the
 * request-versus-notification form, and hands the message to run_request, run_notification or one
 * of the life-cycle runners. These decode the parameters, release the parsed tree and consult the
 * cancel probe for requests. They send the result or an error over the shared Connection, whose
 * state they also update.
 */
#include "lsp/dispatcher.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "lsp/methods.hpp"
#include "lsp/outgoing.hpp"
#include "lsp/params_decode.hpp"

namespace net_vane::lsp {
namespace {

struct CancelParams {
    RequestId id;
};

// Accepts only an object with an "id" member that id_from_json turns into a request id; the error
// text is left empty.
bool from_json(const nlohmann::json& json, CancelParams& out, std::string&) {
    if (!json.is_object() || !json.contains("id")) {
        return false;
    }
    std::optional<RequestId> id = id_from_json(json.at("id"));
    if (!id) {
        return false;
    }
    out.id = std::move(*id);
    return true;
}

// Whether the message carries parameters, as a tree or already decoded.
bool has_params(const Message& message) { return message.params.has_value() || message.change.has_value(); }

}  // namespace

// The error is sent without a delivery restriction, so it goes out in any state while the output
// is open.
void Dispatcher::answer_error(const Message& message, ErrorCode code, std::string_view text) {
    connection_.send_body(error_response(message.id, code, text));
}

// Decodes the message's parameters into `params`, then lets go of the parsed message: the
// handler that runs next may keep the decoded texts for long.
template <typename Params>
bool Dispatcher::decode(Message& message, Params& params, std::string& error) {
    // A didChange read by the direct decoder already holds its parameters and has no tree, so they
    // are moved out instead of decoded.
    if constexpr (std::is_same_v<Params, DidChangeTextDocumentParams>) {
        if (message.change) {
            params = std::move(*message.change);
            message.change.reset();
            return true;
        }
    }
    const bool decoded = decode_params(*message.params, params, error);
    // The tree is released whether decoding succeeded or not.
    message.params.reset();
    return decoded;
}

// This is only reached for a message with an id, since dispatch drops id-less requests; the id is
// dereferenced on that basis.
template <typename Params, typename Run>
void Dispatcher::run_request(Message& message, const CancelProbe& cancelled, Run run) {
    if (!has_params(message)) {
        answer_error(message, ErrorCode::InvalidParams, "Missing params field");
        return;
    }
    Params params{};
    std::string error;
    if (!decode(message, params, error)) {
        answer_error(message, ErrorCode::InvalidParams, error);
        return;
    }
    // Cancellation is checked after decoding, so malformed parameters are reported as
    // InvalidParams even for a cancelled request.
    if (cancelled(*message.id)) {
        answer_error(message, ErrorCode::RequestCancelled, "Canceled");
        return;
    }
    send_result(connection_, *message.id, run(params));
}

template <typename Params, typename Run>
void Dispatcher::run_notification(Message& message, Run run) {
    // A notification has no one to tell, so missing or undecodable parameters just drop it.
    if (!has_params(message)) {
        return;
    }
    Params params{};
    std::string error;
    if (!decode(message, params, error)) {
        return;
    }
    run(std::move(params));
}

void Dispatcher::run_initialize(Message& message) {
    if (!has_params(message)) {
        answer_error(message, ErrorCode::InvalidParams, "Missing params field");
        return;
    }
    InitializeParams params;
    std::string error;
    if (!decode(message, params, error)) {
        answer_error(message, ErrorCode::InvalidParams, error);
        return;
    }
    // No cancellation reaches "initialize": no other message is dispatched until it has run.
    connection_.set_state(ConnectionState::Initializing);
    InitializeResult result;
    // If the handler throws, the state goes back to NotInitialized before the exception leaves, so
    // a later initialize is still accepted.
    try {
        result = handler_.initialize(params);
    } catch (...) {
        connection_.set_state(ConnectionState::NotInitialized);
        throw;
    }
    // The state becomes Initialized before the result is sent, so diagnostics from workers can go
    // out from then on.
    connection_.set_state(ConnectionState::Initialized);
    connection_.send_body(result_response(*message.id, result));
}

void Dispatcher::run_shutdown(const Message& message, const CancelProbe& cancelled) {
    // Takes no parameters: whatever "params" holds, or its absence, is not looked at.
    connection_.set_state(ConnectionState::ShutDown);
    // Even when cancelled here, the state is already ShutDown, so later requests get
    // InvalidRequest.
    if (cancelled(*message.id)) {
        answer_error(message, ErrorCode::RequestCancelled, "Canceled");
        return;
    }
    handler_.shutdown();
    connection_.send_body(result_response(*message.id, nullptr));
}

// A notification of an unhandled known method is ignored. A request is checked for params, then
// cancellation, then answered MethodNotFound, so a request without params gets InvalidParams
// first.
void Dispatcher::run_by_default(const Message& message, const CancelProbe& cancelled) {
    if (!message.id) {
        return;
    }
    if (!has_params(message)) {
        answer_error(message, ErrorCode::InvalidParams, "Missing params field");
        return;
    }
    if (cancelled(*message.id)) {
        answer_error(message, ErrorCode::RequestCancelled, "Canceled");
        return;
    }
    answer_error(message, ErrorCode::MethodNotFound, "Method not found");
}

void Dispatcher::dispatch(Message& message, const CancelProbe& cancelled) {
    if (message.kind == Message::Kind::Response) {
        return;  // the server sends no requests, so no answer is awaited
    }
    // The state is read once, and the later checks all use this snapshot.
    const ConnectionState state = connection_.state();
    // After exit nothing is answered, not even requests.
    if (state == ConnectionState::Exited) {
        return;
    }
    const bool has_id = message.id.has_value();
    const std::optional<KnownMethod> method = find_method(message.method);
    if (!method) {
        // A request is answered whatever its method, "$/" ones included: only a notification
        // may go without an answer.
        if (has_id) {
            connection_.send_body(
                error_response(message.id, ErrorCode::MethodNotFound, "Method not found", message.method));
        }
        return;
    }

    // The life cycle.
    if (method->route == Route::Exit) {
        // Messages are handled one at a time, so no request is in progress here to cancel;
        // the ones that arrived before the "exit" have been answered in order.
        connection_.set_state(ConnectionState::Exited);
        return;
    }
    // cancelRequest skips the life-cycle checks, so it is accepted in every state except Exited.
    if (method->route != Route::CancelRequest) {
        switch (state) {
            case ConnectionState::NotInitialized:
                // For example, a hover request before initialize gets ServerNotInitialized, while
                // a didOpen notification is dropped silently.
                if (method->route != Route::Initialize) {
                    if (has_id) {
                        answer_error(message, ErrorCode::ServerNotInitialized, "Server not initialized");
                    }
                    return;
                }
                break;
            case ConnectionState::Initialized:
                // A second initialize request is refused, and the server stays initialized.
                if (method->route == Route::Initialize && has_id) {
                    answer_error(message, ErrorCode::InvalidRequest, "Invalid request");
                    return;
                }
                break;
            case ConnectionState::ShutDown:
                // After shutdown, every message except exit and cancelRequest is refused or
                // dropped.
                if (has_id) {
                    answer_error(message, ErrorCode::InvalidRequest, "Invalid request");
                }
                return;
            // Messages seen while initializing are dropped without an answer, requests included.
            case ConnectionState::Initializing:
            case ConnectionState::Exited:
                return;
        }
    }

    // The form of the message against the kind of its method.
    if (has_id && method->kind == MethodKind::Notification) {
        // An id on a notification method makes it a malformed request, answered InvalidRequest.
        answer_error(message, ErrorCode::InvalidRequest, "Invalid request");
        return;
    }
    // A request method without an id cannot be answered, so it is dropped.
    if (!has_id && method->kind == MethodKind::Request) {
        return;
    }

    ProtocolHandler& handler = handler_;
    switch (method->route) {
        case Route::Initialize:
            run_initialize(message);
            return;
        case Route::Initialized:
            run_notification<InitializedParams>(message, [&](const auto& p) { handler.initialized(p); });
            return;
        case Route::Shutdown:
            run_shutdown(message, cancelled);
            return;
        case Route::DidOpen:
            run_notification<DidOpenTextDocumentParams>(
                message, [&](DidOpenTextDocumentParams&& p) { handler.did_open(std::move(p)); });
            return;
        case Route::DidChange:
            run_notification<DidChangeTextDocumentParams>(message, [&](const auto& p) { handler.did_change(p); });
            return;
        case Route::DidClose:
            run_notification<DidCloseTextDocumentParams>(message, [&](const auto& p) { handler.did_close(p); });
            return;
        case Route::Definition:
            run_request<DefinitionParams>(message, cancelled, [&](const auto& p) { return handler.definition(p); });
            return;
        case Route::References:
            run_request<ReferenceParams>(message, cancelled, [&](const auto& p) { return handler.references(p); });
            return;
        case Route::Hover:
            run_request<HoverParams>(message, cancelled, [&](const auto& p) { return handler.hover(p); });
            return;
        case Route::DocumentSymbol:
            run_request<DocumentSymbolParams>(message, cancelled,
                                              [&](const auto& p) { return handler.document_symbol(p); });
            return;
        case Route::Formatting:
            run_request<DocumentFormattingParams>(message, cancelled,
                                                  [&](const auto& p) { return handler.formatting(p); });
            return;
        case Route::RangeFormatting:
            run_request<DocumentRangeFormattingParams>(message, cancelled,
                                                       [&](const auto& p) { return handler.range_formatting(p); });
            return;
        case Route::DidChangeConfiguration:
            run_notification<DidChangeConfigurationParams>(message,
                                                           [&](const auto& p) { handler.did_change_configuration(p); });
            return;
        case Route::DidChangeWatchedFiles:
            run_notification<DidChangeWatchedFilesParams>(message,
                                                          [&](const auto& p) { handler.did_change_watched_files(p); });
            return;
        case Route::CancelRequest:
            // Only a request in progress could be cancelled here, and none is: a request that
            // this names and that still waits was already answered "Canceled" through the probe.
            run_notification<CancelParams>(message, [](const CancelParams&) {});
            return;
        case Route::ByDefault:
            run_by_default(message, cancelled);
            return;
        // This case is unreachable, because exit returned before the state checks.
        case Route::Exit:
            return;
    }
}

}  // namespace net_vane::lsp
