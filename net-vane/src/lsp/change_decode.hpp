#pragma once

// A "replace all" in an editor sends one "textDocument/didChange" with tens of thousands of
// small edits. Built as a JSON tree first, each edit costs a dozen small allocations before it
// is decoded, and the tree costs more than everything the server then does with the edits; so
// such a notification is read straight from the body into its record.
//
// The direct road only ever takes a body that the tree road would take alike: whatever it does
// not read as the plain case (a fault of the text, a member of the wrong type, a missing field,
// an "id", "params" before "method"), it leaves to the tree road, which then gives the answer it
// always gave. Stateless; reentrant, as parse_json_bounded.

#include <optional>
#include <string_view>

#include "lsp/message.hpp"

namespace net_vane::lsp {

// The message of `body` (valid UTF-8) when it is a "textDocument/didChange" notification whose
// parameters decode, with them in `change` and no `params`: the message that decoding its tree
// and then its parameters gives. Nothing otherwise.
[[nodiscard]] std::optional<Message> decode_change_notification(std::string_view body);

}  // namespace net_vane::lsp
