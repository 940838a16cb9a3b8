#pragma once

// The serving loop: a reader thread reads and decodes framed messages into a bounded queue, and
// the calling thread takes them one at a time and dispatches them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lsp/client.hpp"
#include "lsp/handler.hpp"

namespace net_vane::lsp {

using HandlerFactory = std::function<std::shared_ptr<ProtocolHandler>(ProtocolClient)>;

struct ServeOutcome {
    // The message of a handler that failed; serving stopped there.
    std::optional<std::string> handler_failure;
};

// Serves on `in_fd` and `out_fd` until the input ends, reading fails, or an undecodable message
// has been answered. The handler is made once, before the first message is read. When serving
// ends, later messages of client handles (from tasks still running) are dropped. The factory
// and every handler operation run on the calling thread. Both descriptors are borrowed, never
// closed, and must stay open until serve returns. Nothing is global: loops on other
// descriptors may run at the same time.
[[nodiscard]] ServeOutcome serve(int in_fd, int out_fd, const HandlerFactory& make_handler);

}  // namespace net_vane::lsp
