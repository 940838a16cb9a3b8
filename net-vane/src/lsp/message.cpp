/*
 * Turns one framed body into a Message. decode_body checks for UTF-8, tries the direct didChange
 * reader, then parses with the nesting bound and hands the value to decode_message, which checks
 * the JSON-RPC envelope. Each failure maps to its own Incoming kind, so a parse error can be
 * answered differently from an invalid request. id_from_json narrows an id to the RequestId
 * variant.
 */
#include "lsp/message.hpp"

#include <limits>
#include <utility>

#include "lsp/change_decode.hpp"
#include "lsp/json_parse.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::lsp {

std::optional<RequestId> id_from_json(const nlohmann::json& value) {
    if (value.is_string()) {
        return RequestId{value.get<std::string>()};
    }
    // The parser stores every non-negative integer as unsigned, so all positive ids arrive here.
    // Values of 2^63 and above do not fit the signed alternative and are refused rather than
    // wrapped: 9223372036854775808 gives nothing.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return RequestId{static_cast<std::int64_t>(number)};
    }
    if (value.is_number_integer()) {
        return RequestId{value.get<std::int64_t>()};
    }
    return std::nullopt;
}

std::optional<Message> decode_message(nlohmann::json&& body) {
    if (!body.is_object()) {
        return std::nullopt;
    }
    const auto version = body.find("jsonrpc");
    if (version == body.end() || !version->is_string() || version->get_ref<const std::string&>() != "2.0") {
        return std::nullopt;
    }
    Message message;
    const auto id = body.find("id");
    const auto method = body.find("method");
    // Without a method, the body is accepted only as a response, and only its kind is kept; its
    // result or error is dropped.
    if (method == body.end()) {
        // A response: an id and a result or an error.
        if (id == body.end() || (!body.contains("result") && !body.contains("error"))) {
            return std::nullopt;
        }
        message.kind = Message::Kind::Response;
        return message;
    }
    if (!method->is_string()) {
        return std::nullopt;
    }
    message.method = method->get<std::string>();
    // A message with a method but no id keeps the default kind, Notification.
    if (id != body.end()) {
        message.id = id_from_json(*id);
        if (!message.id) {
            return std::nullopt;
        }
        message.kind = Message::Kind::Request;
    }
    const auto params = body.find("params");
    if (params != body.end()) {
        message.params = std::move(*params);
    }
    return message;
}

Incoming decode_body(std::string_view body) {
    if (!utf8::is_valid(body)) {
        return Incoming{Incoming::Kind::ParseError, {}};
    }
    if (std::optional<Message> change = decode_change_notification(body)) {
        return Incoming{Incoming::Kind::Message, std::move(*change)};
    }
    std::optional<nlohmann::json> json = parse_json_bounded(body);
    if (!json) {
        return Incoming{Incoming::Kind::ParseError, {}};
    }
    std::optional<Message> message = decode_message(std::move(*json));
    if (!message) {
        return Incoming{Incoming::Kind::InvalidRequest, {}};
    }
    return Incoming{Incoming::Kind::Message, std::move(*message)};
}

}  // namespace net_vane::lsp
