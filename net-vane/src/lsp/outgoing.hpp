#pragma once

// The bodies of the messages the server writes, built as JSON text: answers with a result or an
// error, and notifications. Members stand in the order the JSON library would sort them, so the
// bytes are those the library wrote before. Each returns a new string and keeps nothing: any
// thread may build messages.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/connection.hpp"
#include "lsp/message.hpp"
#include "lsp/protocol_writer.hpp"

namespace net_vane::lsp {

void write_json(JsonWriter& out, const RequestId& id);

// {"id":…,"jsonrpc":"2.0","result":…}; `result` is anything `write_json` writes.
template <typename Result>
void write_result_response(JsonWriter& out, const RequestId& id, const Result& result) {
    out.raw("{\"id\":");
    write_json(out, id);
    out.raw(",\"jsonrpc\":\"2.0\",\"result\":");
    write_json(out, result);
    out.raw("}");
}

template <typename Result>
[[nodiscard]] std::string result_response(const RequestId& id, const Result& result) {
    std::string body;
    JsonWriter out(body);
    write_result_response(out, id, result);
    return body;
}

// Sends result_response(id, result) through `connection` without holding it whole when it is
// long: the answer is written once to measure it, its chunks dropped as they fill, and then
// again straight to the output behind its length. An answer shorter than a chunk is written once.
template <typename Result>
void send_result(Connection& connection, const RequestId& id, const Result& result) {
    std::string buffer;
    std::size_t drained = 0;
    const JsonWriter::Drain measure = [&drained](std::string_view chunk) { drained += chunk.size(); };
    JsonWriter measured(buffer, &measure);
    write_result_response(measured, id, result);
    if (drained == 0) {
        connection.send_body(buffer);
        return;
    }
    const std::size_t length = measured.size();
    connection.send_body_pieces(length, [&](const std::function<void(std::string_view)>& piece) {
        buffer.clear();
        const JsonWriter::Drain send = [&piece](std::string_view chunk) { piece(chunk); };
        JsonWriter out(buffer, &send);
        write_result_response(out, id, result);
        piece(buffer);
    });
}

// An error answer; `id` absent gives "id": null, `data` absent leaves the member out.
[[nodiscard]] std::string error_response(const std::optional<RequestId>& id, ErrorCode code, std::string_view message,
                                         std::optional<std::string_view> data = std::nullopt);

// {"jsonrpc":"2.0","method":…,"params":…}.
template <typename Params>
[[nodiscard]] std::string notification_message(std::string_view method, const Params& params) {
    std::string body;
    JsonWriter out(body);
    out.raw("{\"jsonrpc\":\"2.0\",\"method\":");
    out.string(method);
    out.raw(",\"params\":");
    write_json(out, params);
    out.raw("}");
    return body;
}

}  // namespace net_vane::lsp
