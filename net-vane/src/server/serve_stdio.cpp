/*
 * Serves the protocol over standard input and output, giving each client a backend handler on the
 * shared runtime.
 */
#include "server/serve_stdio.hpp"

#include <cstdio>

#include <unistd.h>

#include "backend.hpp"
#include "lsp/server.hpp"
#include "spice/internal_failure.hpp"

namespace net_vane {

int serve_stdio(Runtime& runtime) {
    const lsp::ServeOutcome outcome = lsp::serve(STDIN_FILENO, STDOUT_FILENO, [&runtime](lsp::ProtocolClient client) {
        return make_backend_handler(std::move(client), runtime);
    });
    // A handler failure is reported and turned into the internal-failure exit status.
    if (outcome.handler_failure) {
        spice::report_internal_failure(*outcome.handler_failure);
        return spice::INTERNAL_FAILURE_STATUS;
    }
    return 0;
}

}  // namespace net_vane
