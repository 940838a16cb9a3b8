#include "lsp/change_decode.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "lsp/json_decode.hpp"
#include "lsp/json_parse.hpp"

namespace net_vane::lsp {
namespace {

using Json = nlohmann::json;

constexpr std::string_view CHANGE_METHOD = "textDocument/didChange";

// Reads the records of a didChange one member at a time. Every read returns false both on a
// fault of the text and on anything the strict decoders would refuse, so that the caller leaves
// the body to the tree road; a repeated member is read again and its last value kept, as the tree
// keeps it. Scalars and unknown members go through the tree reader and the strict decoders'
// own conversions, so a value reads here exactly as it reads there. `depth` is where the value
// that a function reads lies.
class ChangeReader {
public:
    explicit ChangeReader(std::string_view body) : reader_(body, MAX_JSON_DEPTH) {}

    std::optional<Message> message() {
        bool version_ok = false;
        bool is_change = false;
        std::optional<DidChangeTextDocumentParams> params;
        const bool read = reader_.skip_byte_order_mark() && reader_.object(0, [&](std::string&& key) {
            if (key == "jsonrpc") {
                std::string version;
                version_ok = string(version, 1) && version == "2.0";
                return version_ok;
            }
            if (key == "method") {
                std::string method;
                is_change = string(method, 1) && method == CHANGE_METHOD;
                return is_change;
            }
            if (key == "params") {
                return is_change && change_params(params.emplace(), 1);
            }
            // A request is answered, so it is the tree road's.
            return key != "id" && skip(1);
        });
        if (!read || !reader_.at_document_end() || !version_ok || !is_change || !params) {
            return std::nullopt;
        }
        Message message;
        message.kind = Message::Kind::Notification;
        message.method = CHANGE_METHOD;
        message.change = std::move(params);
        return message;
    }

private:
    bool change_params(DidChangeTextDocumentParams& out, std::size_t depth) {
        return both_required(
            depth, "textDocument", [&](std::size_t at) { return document(out.text_document, at); }, "contentChanges",
            [&](std::size_t at) {
                out.content_changes.clear();
                return reader_.array(at, [&] { return change(out.content_changes.emplace_back(), at + 1); });
            });
    }

    bool document(VersionedTextDocumentIdentifier& out, std::size_t depth) {
        return both_required(
            depth, "uri", [&](std::size_t at) { return string(out.uri, at); }, "version",
            [&](std::size_t at) { return integer(out.version, at); });
    }

    bool change(TextDocumentContentChangeEvent& out, std::size_t depth) {
        bool has_text = false;
        return reader_.object(depth, [&](std::string&& key) {
            if (key == "range") {
                // Absent and null alike leave no range.
                if (reader_.sees('n')) {
                    out.range.reset();
                    return skip(depth + 1);
                }
                return range(out.range.emplace(), depth + 1);
            }
            if (key == "rangeLength") {
                if (reader_.sees('n')) {
                    out.range_length.reset();
                    return skip(depth + 1);
                }
                return integer(out.range_length.emplace(), depth + 1);
            }
            if (key == "text") {
                has_text = true;
                return string(out.text, depth + 1);
            }
            return skip(depth + 1);
        }) && has_text;
    }

    bool range(Range& out, std::size_t depth) {
        return both_required(
            depth, "start", [&](std::size_t at) { return position(out.start, at); }, "end",
            [&](std::size_t at) { return position(out.end, at); });
    }

    bool position(Position& out, std::size_t depth) {
        return both_required(
            depth, "line", [&](std::size_t at) { return integer(out.line, at); }, "character",
            [&](std::size_t at) { return integer(out.character, at); });
    }

    // An object whose members `first` and `second` must both be present, read by `read_first` and
    // `read_second` with the depth of their values; other members are skipped.
    template <typename ReadFirst, typename ReadSecond>
    bool both_required(std::size_t depth, std::string_view first, ReadFirst read_first, std::string_view second,
                       ReadSecond read_second) {
        bool has_first = false;
        bool has_second = false;
        const bool read = reader_.object(depth, [&](std::string&& key) {
            if (key == first) {
                has_first = true;
                return read_first(depth + 1);
            }
            if (key == second) {
                has_second = true;
                return read_second(depth + 1);
            }
            return skip(depth + 1);
        });
        return read && has_first && has_second;
    }

    bool string(std::string& out, std::size_t depth) {
        Json value;
        if (!reader_.value(value, depth) || !value.is_string()) {
            return false;
        }
        out = std::move(value.get_ref<std::string&>());
        return true;
    }

    template <typename Int>
    bool integer(Int& out, std::size_t depth) {
        Json value;
        std::string error;
        return reader_.value(value, depth) && from_json(value, out, error);
    }

    bool skip(std::size_t depth) {
        Json ignored;
        return reader_.value(ignored, depth);
    }

    JsonReader reader_;
};

}  // namespace

std::optional<Message> decode_change_notification(std::string_view body) { return ChangeReader(body).message(); }

}  // namespace net_vane::lsp
