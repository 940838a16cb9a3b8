/*
 * Implements the console on raw descriptors 1 and 2. Each write goes through write_all, and any
 * error it returns becomes a PrintFailure that carries the stream's name and the strerror text of
 * the error number. The caller therefore sees the failure at the write that caused it.
 */
#include "cli/console.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include "support/write_all.hpp"

namespace net_vane {
namespace {

std::string failure_text(std::string_view stream, int error_number) {
    std::string text = "failed printing to ";
    text += stream;
    text += ": ";
    text += std::strerror(error_number);
    return text;
}

void write_or_throw(int fd, std::string_view stream, std::string_view text) {
    if (const std::error_code error = write_all(fd, text)) {
        throw PrintFailure(stream, error.value());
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
        // EBADF is passed over too, so closing a standard output that is already closed does not
        // throw.
        throw PrintFailure("stdout", errno);
    }
}

}  // namespace net_vane
