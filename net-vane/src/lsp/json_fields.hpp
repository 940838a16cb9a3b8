#pragma once

// Member reads for the strict decoders; include after every record's `from_json` is declared.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/json_decode.hpp"
#include "lsp/protocol.hpp"

namespace net_vane::lsp {

template <typename T>
[[nodiscard]] bool from_json(const nlohmann::json& json, std::vector<T>& out, std::string& error) {
    if (!json.is_array()) {
        error = invalid_type(json, "a sequence");
        return false;
    }
    out.clear();
    out.reserve(json.size());
    for (const nlohmann::json& element : json) {
        T value{};
        if (!from_json(element, value, error)) {
            return false;
        }
        out.push_back(std::move(value));
    }
    return true;
}

// A member that must be present; `object` is known to be an object.
template <typename T>
[[nodiscard]] bool required_field(const nlohmann::json& object, const char* name, T& out, std::string& error) {
    const auto found = object.find(name);
    if (found == object.end()) {
        error = std::string("missing field `") + name + "`";
        return false;
    }
    return from_json(*found, out, error);
}

// A member that may be absent or null.
template <typename T>
[[nodiscard]] bool optional_field(const nlohmann::json& object, const char* name, std::optional<T>& out,
                                  std::string& error) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        out.reset();
        return true;
    }
    T value{};
    if (!from_json(*found, value, error)) {
        return false;
    }
    out = std::move(value);
    return true;
}

}  // namespace net_vane::lsp
