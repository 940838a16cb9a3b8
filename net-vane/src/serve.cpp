/*
 * Writes an unavailable-server error to standard error and returns status 1.
 */
#include "serve.hpp"

#include <cstdio>

namespace net_vane {

int serve_stdio(Runtime&) {
    std::fputs("error: the language server is not available yet\n", stderr);
    return 1;
}

}  // namespace net_vane
