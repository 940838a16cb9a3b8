#include "server/serve_stdio.hpp"

#include <cstdio>

#include <unistd.h>

#include "backend.hpp"
#include "lsp/server.hpp"

namespace net_vane {

int serve_stdio(Runtime& runtime) {
    const lsp::ServeOutcome outcome =
        lsp::serve(STDIN_FILENO, STDOUT_FILENO, [&runtime](lsp::ProtocolClient client) {
            return make_backend_handler(std::move(client), runtime);
        });
    if (outcome.handler_failure) {
        std::fprintf(stderr, "%s\n", outcome.handler_failure->c_str());
        std::fflush(stderr);
        return 101;
    }
    return 0;
}

}  // namespace net_vane
