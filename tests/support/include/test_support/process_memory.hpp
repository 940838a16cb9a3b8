#pragma once

// This process's own memory figures, as the kernel keeps them in /proc/self/status. The
// high-water mark there ("VmHWM:") counts this program alone, from its exec; getrusage's peak
// would also hold the memory of whatever started it, which the child shared until the exec.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace net_vane::test_support {

// A line of /proc/self/status given in kB ("VmRSS:", "VmHWM:"), in bytes; 0 when it is absent.
inline std::int64_t own_status_bytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtoll(line.c_str() + field.size(), nullptr, 10) * 1024;
        }
    }
    return 0;
}

}  // namespace net_vane::test_support
