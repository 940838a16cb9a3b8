// The protocol's JSON reader and writer against the JSON library, on any bytes: the reader
// accepts exactly what the library's strict parser accepts under the same nesting bound and
// builds the same value, number kinds included; the writer writes any text as the library
// dumps it. A "textDocument/didChange" read straight from the text is the one that the library's
// tree and the strict decoders give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/change_decode.hpp"
#include "lsp/json_parse.hpp"
#include "lsp/json_writer.hpp"
#include "lsp/params_decode.hpp"
#include "utf8/utf8.hpp"

namespace {

using Json = nlohmann::json;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The library's own parser with the nesting bound: a level past it is refused as it opens.
class BoundedDomParser {
public:
    BoundedDomParser(Json& result, std::size_t max_depth) : dom_(result, false), max_depth_(max_depth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        return dom_.parse_error(position, token, error);
    }
    [[nodiscard]] bool failed() const { return dom_.is_errored() || too_deep_; }

private:
    bool enter() {
        if (depth_ == max_depth_) {
            too_deep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

std::optional<Json> library_parse(std::string_view text, std::size_t max_depth) {
    Json result;
    BoundedDomParser parser(result, max_depth);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &parser, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok || parser.failed()) {
        return std::nullopt;
    }
    return result;
}

bool same_value(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.size() != b.size()) {
        return false;
    }
    if (a.is_array() || a.is_object()) {
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if ((a.is_object() && x.key() != y.key()) || !same_value(*x, *y)) {
                return false;
            }
        }
        return true;
    }
    return a == b && a.dump() == b.dump();
}

bool same_changes(const net_vane::lsp::DidChangeTextDocumentParams& a,
                  const net_vane::lsp::DidChangeTextDocumentParams& b) {
    if (a.text_document.uri != b.text_document.uri || a.text_document.version != b.text_document.version ||
        a.content_changes.size() != b.content_changes.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.content_changes.size(); ++k) {
        const auto& x = a.content_changes[k];
        const auto& y = b.content_changes[k];
        if (x.range != y.range || x.range_length != y.range_length || x.text != y.text) {
            return false;
        }
    }
    return true;
}

// When the direct road takes the text, the library's tree is a didChange notification whose
// parameters decode to the very same record.
void check_direct_change(std::string_view text) {
    if (!utf8::is_valid(text)) {
        return;
    }
    std::optional<net_vane::lsp::Message> direct = net_vane::lsp::decode_change_notification(text);
    if (!direct) {
        return;
    }
    std::optional<Json> tree = library_parse(text, net_vane::lsp::MAX_JSON_DEPTH);
    require(tree.has_value());
    std::optional<net_vane::lsp::Message> message = net_vane::lsp::decode_message(std::move(*tree));
    require(message && message->kind == direct->kind && !message->id && message->method == direct->method);
    require(message->params && !direct->params && direct->change);
    net_vane::lsp::DidChangeTextDocumentParams params;
    std::string error;
    require(net_vane::lsp::decode_params(*message->params, params, error));
    require(same_changes(params, *direct->change));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A small bound as well as the real one, so that the fuzzer reaches it.
    for (const std::size_t max_depth : {std::size_t{4}, net_vane::lsp::MAX_JSON_DEPTH}) {
        const std::optional<Json> mine = net_vane::lsp::parse_json_bounded(text, max_depth);
        const std::optional<Json> library = library_parse(text, max_depth);
        require(mine.has_value() == library.has_value());
        require(!mine || same_value(*mine, *library));
    }
    check_direct_change(text);
    std::string written;
    net_vane::lsp::JsonWriter(written).string(text);
    require(written == Json(text).dump(-1, ' ', false, Json::error_handler_t::replace));
    return 0;
}
