#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>

#include "cli.hpp"
#include "runtime.hpp"

int main(int argc, char** argv) {
    // A closed pipe must show as a failed write that is reported, not end the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    std::optional<net_vane::Runtime> runtime;
    try {
        runtime.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
        return 101;
    }
    const int status = net_vane::async_main(argc, argv, *runtime);
    runtime->shutdown();
    return status;
}
