/*
 * reset closes the old descriptor silently, while close reports what close(2) returns.
 */
#include "support/unique_fd.hpp"

#include <cerrno>

#include <unistd.h>

namespace net_vane {

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

std::error_code UniqueFd::close() noexcept {
    if (::close(release()) != 0 && errno != EINTR) {
        return {errno, std::generic_category()};
    }
    return {};
}

}  // namespace net_vane
