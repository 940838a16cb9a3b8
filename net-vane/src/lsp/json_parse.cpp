#include "lsp/json_parse.hpp"

#include <string>

namespace net_vane::lsp {
namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// Builds the value as the library's own parser does, refusing to open a level past the bound.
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

    DomParser dom_;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

std::optional<nlohmann::json> parse_json_bounded(std::string_view text, std::size_t max_depth) {
    Json result;
    BoundedDomParser parser(result, max_depth);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &parser, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok || parser.failed()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace net_vane::lsp
