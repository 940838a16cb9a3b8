#pragma once

// The protocol's JSON pieces that tests of the server send again and again: a file's URI, the
// parameters of "textDocument/didOpen" and "textDocument/didChange", and ranges.

#include <filesystem>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace net_vane::test_support {

// The URI of a local file whose path needs no escaping (the temporary folders of the tests).
inline std::string uri_of(const std::filesystem::path& path) { return "file://" + path.native(); }

inline nlohmann::json open_params(const std::string& uri, const std::string& text, int version) {
    return {{"textDocument", {{"uri", uri}, {"languageId", "spice"}, {"version", version}, {"text", text}}}};
}

inline nlohmann::json change_params(const std::string& uri, int version, nlohmann::json changes) {
    return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", std::move(changes)}};
}

inline nlohmann::json range(int l1, int c1, int l2, int c2) {
    return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

// A change of the text in a range.
inline nlohmann::json range_edit(int l1, int c1, int l2, int c2, const std::string& text) {
    return {{"range", range(l1, c1, l2, c2)}, {"text", text}};
}

}  // namespace net_vane::test_support
