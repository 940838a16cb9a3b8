#include "cli/console.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace net_vane {
namespace {

std::string failure_text(std::string_view stream, int error_number) {
    std::string text = "failed printing to ";
    text += stream;
    text += ": ";
    text += std::strerror(error_number);
    return text;
}

// Writes all of `text`; returns 0 or the errno value of the failed write.
int write_all(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void write_or_throw(int fd, std::string_view stream, std::string_view text) {
    if (const int error = write_all(fd, text); error != 0) {
        throw PrintFailure(stream, error);
    }
}

}  // namespace

PrintFailure::PrintFailure(std::string_view stream, int error_number)
    : std::runtime_error(failure_text(stream, error_number)) {}

void StdConsole::out(std::string_view text) { write_or_throw(STDOUT_FILENO, "stdout", text); }

void StdConsole::err(std::string_view text) { write_or_throw(STDERR_FILENO, "stderr", text); }

void StdConsole::close_out() {
    // After close(2) fails with EINTR the descriptor is gone on Linux; there is nothing to retry.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && errno != EBADF) {
        throw PrintFailure("stdout", errno);
    }
}

void report_internal_failure(std::string_view message) noexcept {
    static_cast<void>(write_all(STDERR_FILENO, message) == 0 && write_all(STDERR_FILENO, "\n") == 0);
}

}  // namespace net_vane
