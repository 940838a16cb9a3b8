#include "cli/file_read.hpp"

#include <algorithm>
#include <cerrno>

#include "spice/large_buffer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace net_vane {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code read_whole_file(const std::filesystem::path& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    // Read straight into the result: a netlist can be hundreds of megabytes, and a bounce
    // buffer would copy every byte once more. The size from fstat is only a first guess; the
    // file may grow or shrink while it is read.
    struct stat info {};
    // The first allocation never trusts more than 1 GiB of reported size (a sparse file can
    // claim terabytes); beyond that the buffer grows only with bytes actually read.
    constexpr std::size_t MAX_FIRST_CAPACITY = std::size_t{1} << 30;
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        capacity = std::min(static_cast<std::size_t>(info.st_size) + 1, MAX_FIRST_CAPACITY);
    }
    std::error_code error;
    std::size_t size = 0;
    spice::resize_large_buffer(text, capacity);
    for (;;) {
        if (size == text.size()) {
            text.resize(text.size() * 2);
        }
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = last_error();
            break;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    ::close(fd);
    return error;
}

}  // namespace net_vane
