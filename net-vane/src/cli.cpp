/*
 * Every invocation serves the language protocol over stdio; the arguments are not read.
 */
#include "cli.hpp"

#include "serve.hpp"

namespace net_vane {

int async_main(int, char**, Runtime& runtime) { return serve_stdio(runtime); }

}  // namespace net_vane
