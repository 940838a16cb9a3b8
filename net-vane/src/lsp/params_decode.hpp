#pragma once

// Decoding of a request's or notification's parameters out of its parsed message. The texts of
// documents are by far the biggest strings of the protocol (a whole netlist in a
// "textDocument/didOpen"), so they are moved out of the parsed message instead of copied;
// everything else is decoded by the records' strict decoders, with the same outcome and error
// messages.

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/protocol.hpp"

namespace net_vane::lsp {

// Leaves `params` with the moved texts emptied.
template <typename Params>
[[nodiscard]] bool decode_params(nlohmann::json& params, Params& out, std::string& error) {
    return from_json(params, out, error);
}
[[nodiscard]] bool decode_params(nlohmann::json& params, DidOpenTextDocumentParams& out, std::string& error);
[[nodiscard]] bool decode_params(nlohmann::json& params, DidChangeTextDocumentParams& out, std::string& error);

}  // namespace net_vane::lsp
