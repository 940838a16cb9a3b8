/*
 * Reads a whole file into a string through POSIX calls, in fixed chunks until end of file, and
 * reports the first failing call as an error code.
 */
#include "file_read.hpp"

#include <array>
#include <cerrno>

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
    struct stat info {};
    // The size is only a reservation hint; a regular file reporting zero length is still read to
    // its end.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::error_code error;
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            // An interrupted read is retried, not treated as a failure.
            if (errno == EINTR) {
                continue;
            }
            error = last_error();
            break;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return error;
}

}  // namespace net_vane
