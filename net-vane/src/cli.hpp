#pragma once

#include "runtime.hpp"

namespace net_vane {

// Parses the command line and runs the chosen road (format or serve); returns the exit status.
int async_main(int argc, char** argv, Runtime& runtime);

}  // namespace net_vane
