// The process entry: makes the standard descriptors and the signals safe, builds the runtime,
// then hands the command line to cli/command_line, which formats files or serves the protocol.

#include <csignal>
#include <exception>
#include <optional>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/command_line.hpp"
#include "cli/temporary_file_signals.hpp"
#include "server/runtime.hpp"
#include "spice/internal_failure.hpp"
#include "support/standard_descriptors.hpp"

int main(int argc, char** argv) {
    // Before anything opens a file, which would otherwise take a closed standard descriptor.
    net_vane::fill_closed_standard_descriptors();
    // The one place SIGPIPE is ignored. A closed pipe must show as a failed write, not end the
    // process silently: `format` reports it, and the server drops the message when a client
    // closes its end of standard output. Likewise a write beyond the file-size limit (ulimit
    // -f) fails with EFBIG instead of ending the process by SIGXFSZ.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    net_vane::install_temporary_file_signal_handlers();
#ifdef __GLIBC__
    // One allocation arena for every thread. An analysis allocates several times its text and
    // frees it all at its end; with an arena per thread, each worker that ever analysed a large
    // document would keep that much for itself, and the process would grow with every edit
    // that a new worker happens to analyse. With one, the next analysis reuses what the last
    // one freed. Set before any thread starts.
    mallopt(M_ARENA_MAX, 1);
#endif
    std::optional<net_vane::Runtime> runtime;
    try {
        // The workers start here and keep this mask: the signals that remove a temporary file
        // reach only the main thread, which creates and registers it.
        const net_vane::TemporaryFileSignalsBlocked blocked_in_workers;
        runtime.emplace();
    } catch (const std::exception& error) {
        spice::report_internal_failure(std::string("Failed building the Runtime: ") + error.what());
        return spice::INTERNAL_FAILURE_STATUS;
    }
    const int status = net_vane::async_main(argc, argv, *runtime);
    runtime->shutdown();
    return status;
}
