/*
 * Reads JSON values into fixed C++ types and, when a value does not fit, writes a message in a
 * typed decoder's wording. Integers go through read_integer, which checks the range against the
 * target type. describe_unexpected gives the wording of the value found, used by both the
 * invalid-type and the invalid-value messages; invalid_type and expect_struct build on it.
 */
#include "lsp/json_decode.hpp"

#include <limits>

namespace net_vane::lsp {
namespace {

// The library keeps non-negative integers as unsigned and negative ones as signed, so each is
// checked in its own width. For u32, both -1 and 4294967296 give "invalid value: integer `...`,
// expected u32", while 1.5 or the string "1" gives an invalid type.
template <typename Int>
bool read_integer(const nlohmann::json& json, Int& out, std::string_view expected, std::string& error) {
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            out = static_cast<Int>(value);
            return true;
        }
    } else if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
            value <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
            out = static_cast<Int>(value);
            return true;
        }
    } else {
        error = invalid_type(json, expected);
        return false;
    }
    error = "invalid value: " + describe_unexpected(json) + ", expected " + std::string(expected);
    return false;
}

}  // namespace

std::string describe_unexpected(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
            return "null";
        case Type::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Type::number_integer:
        case Type::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Type::number_float: {
            std::string text = value.dump();
            // A float whose text shows neither a point nor an exponent gets ".0", so it still
            // reads as floating point.
            if (text.find_first_of(".eE") == std::string::npos) {
                text += ".0";
            }
            return "floating point `" + text + "`";
        }
        case Type::string:
            // The string is quoted in JSON form, with non-ASCII left unescaped and invalid UTF-8
            // replaced instead of throwing.
            return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case Type::array:
            return "sequence";
        case Type::object:
            return "map";
        case Type::binary:
        case Type::discarded:
            // Types with no wording of their own fall through to the generic "value".
            break;
    }
    return "value";
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

bool from_json(const nlohmann::json& json, std::uint32_t& out, std::string& error) {
    return read_integer(json, out, "u32", error);
}

bool from_json(const nlohmann::json& json, std::int32_t& out, std::string& error) {
    return read_integer(json, out, "i32", error);
}

bool from_json(const nlohmann::json& json, std::string& out, std::string& error) {
    if (!json.is_string()) {
        error = invalid_type(json, "a string");
        return false;
    }
    out = json.get_ref<const std::string&>();
    return true;
}

bool from_json(const nlohmann::json& json, bool& out, std::string& error) {
    if (!json.is_boolean()) {
        error = invalid_type(json, "a boolean");
        return false;
    }
    out = json.get<bool>();
    return true;
}

bool expect_struct(const nlohmann::json& json, std::string_view name, std::string& error) {
    if (json.is_object()) {
        return true;
    }
    error = invalid_type(json, "struct " + std::string(name));
    return false;
}

}  // namespace net_vane::lsp
