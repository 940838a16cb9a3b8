#pragma once

#include "server/runtime.hpp"

namespace net_vane {

// Serves the language-server protocol on standard input and output until the input ends.
// Returns the process exit status.
int serve_stdio(Runtime& runtime);

}  // namespace net_vane
