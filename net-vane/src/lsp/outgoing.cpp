/*
 * Writes error answers and request ids straight as JSON text through JsonWriter.
 */
#include "lsp/outgoing.hpp"

#include <variant>

namespace net_vane::lsp {

// An integer id goes out as a bare number and a string id quoted and escaped, keeping the type the
// client sent.
void write_json(JsonWriter& out, const RequestId& id) {
    if (const auto* number = std::get_if<std::int64_t>(&id)) {
        out.number(*number);
    } else {
        out.string(std::get<std::string>(id));
    }
}

std::string error_response(const std::optional<RequestId>& id, ErrorCode code, std::string_view message,
                           std::optional<std::string_view> data) {
    std::string body;
    JsonWriter out(body);
    // Members follow the library's sorted order: code, data and message inside error, then id,
    // then jsonrpc.
    out.raw("{\"error\":{\"code\":");
    out.number(code);
    if (data) {
        out.raw(",\"data\":");
        out.string(*data);
    }
    out.raw(",\"message\":");
    out.string(message);
    out.raw("},\"id\":");
    if (id) {
        write_json(out, *id);
    } else {
        out.null();
    }
    out.raw(",\"jsonrpc\":\"2.0\"}");
    return body;
}

}  // namespace net_vane::lsp
