#pragma once

// Building blocks of the strict decoders: typed reads of JSON values with a typed decoder's
// error messages ("missing field `uri`", "invalid type: string \"x\", expected u32").
// Stateless: they only read the value given and write their outputs, on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

// How a value shows in a message: `string "x"`, "integer `-1`", "floating point `1.5`",
// "boolean `true`", "null", "map", "sequence".
[[nodiscard]] std::string describe_unexpected(const nlohmann::json& value);

[[nodiscard]] std::string invalid_type(const nlohmann::json& value, std::string_view expected);

[[nodiscard]] bool from_json(const nlohmann::json& json, std::uint32_t& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, std::int32_t& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, std::string& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, bool& out, std::string& error);

// True when `json` is an object; otherwise false with "invalid type: ..., expected struct NAME".
[[nodiscard]] bool expect_struct(const nlohmann::json& json, std::string_view name, std::string& error);

}  // namespace net_vane::lsp
