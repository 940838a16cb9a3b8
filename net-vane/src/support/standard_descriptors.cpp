#include "support/standard_descriptors.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace net_vane {

void fill_closed_standard_descriptors() noexcept {
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(standard, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number, which is this one while the ones below it are all open; a
        // descriptor that lands elsewhere is moved onto it.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != standard) {
            ::dup2(opened, standard);
            ::close(opened);
        }
    }
}

}  // namespace net_vane
