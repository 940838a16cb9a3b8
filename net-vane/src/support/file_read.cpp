#include "support/file_read.hpp"

#include <algorithm>
#include <cerrno>

#include "spice/large_buffer.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace net_vane {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code read_whole_file(const std::filesystem::path& path, std::string& text, const FileReadOptions& options) {
    text.clear();
    // Non-blocking where only a regular file will do, so that opening a FIFO without a writer
    // returns at once; the kind of file is then checked on the open descriptor, so nothing can
    // be swapped in between.
    const int flags = O_RDONLY | O_CLOEXEC | (options.regular_only ? O_NONBLOCK | O_NOCTTY : 0);
    const UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.valid()) {
        return last_error();
    }
    struct stat info {};
    const bool known = ::fstat(fd.get(), &info) == 0;
    if (options.regular_only && !known) {
        return last_error();
    }
    const bool regular = known && S_ISREG(info.st_mode);
    if (options.regular_only && !regular) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Read straight into the result: a netlist can be hundreds of megabytes, and a bounce
    // buffer would copy every byte once more. The size from fstat is a first guess, and one
    // byte more, so that the read that finds the end needs no larger buffer.
    std::uint64_t limit = options.max_size;
    std::size_t capacity = 64 * 1024;
    if (regular) {
        const auto reported = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
        if (reported > limit) {
            return std::make_error_code(std::errc::file_too_large);
        }
        if (options.regular_only) {
            limit = reported;
        }
        // The first allocation never trusts more than 1 GiB of reported size; beyond that the
        // buffer grows only with bytes actually read.
        constexpr std::uint64_t MAX_FIRST_CAPACITY = std::uint64_t{1} << 30;
        if (reported > 0) {
            capacity = static_cast<std::size_t>(std::min(reported + 1, MAX_FIRST_CAPACITY));
        }
    }
    // The buffer never needs more than one byte past the limit: that byte is the refusal.
    const std::uint64_t most = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
    spice::resize_large_buffer(text, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, most)));
    std::size_t size = 0;
    for (;;) {
        if (size > limit) {
            return std::make_error_code(std::errc::file_too_large);
        }
        if (size == text.size()) {
            text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{size} * 2, most)));
        }
        const ssize_t got = ::read(fd.get(), text.data() + size, text.size() - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    return {};
}

}  // namespace net_vane
