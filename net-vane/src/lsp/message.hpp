#pragma once

// JSON-RPC 2.0 messages: decoding a framed body into a message, and the error codes of the
// answers (the bodies the server writes are built in outgoing.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "lsp/protocol.hpp"

namespace net_vane::lsp {

// A request id: an integer or a string.
using RequestId = std::variant<std::int64_t, std::string>;

// The id that a JSON value names, if it is an integer within 64 bits or a string.
[[nodiscard]] std::optional<RequestId> id_from_json(const nlohmann::json& value);

struct Message {
    enum class Kind : std::uint8_t { Request, Notification, Response };
    Kind kind = Kind::Notification;
    std::optional<RequestId> id;           // requests only
    std::string method;                    // requests and notifications
    std::optional<nlohmann::json> params;  // absent when the message has no "params"
    // A "textDocument/didChange" notification's parameters, when they were read straight from the
    // body (see change_decode.hpp); `params` is then absent.
    std::optional<DidChangeTextDocumentParams> change;
};

// The message that a parsed body holds, or nothing when the body is JSON but no valid message
// (not an object, "jsonrpc" other than "2.0", a batch, a bad id or method).
[[nodiscard]] std::optional<Message> decode_message(nlohmann::json&& body);

// The outcome of decoding one framed body.
struct Incoming {
    enum class Kind : std::uint8_t {
        Message,
        InvalidRequest,  // JSON, but no valid message
        ParseError,      // not UTF-8, not JSON, nested too deep, or a framing fault
        End,             // the input ended
    };
    Kind kind = Kind::End;
    Message message;
};

// Checks the body's encoding, parses it with the nesting bound and decodes the message; a
// "textDocument/didChange" notification has its parameters read straight into their record. Reads
// `body` during the call only; the message owns all it holds. Reentrant, as parse_json_bounded.
[[nodiscard]] Incoming decode_body(std::string_view body);

// The error codes of the answers the server gives: JSON-RPC's, and the protocol's own.
enum class ErrorCode : std::int32_t {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    ServerNotInitialized = -32002,
    RequestCancelled = -32800,
};

}  // namespace net_vane::lsp
