#pragma once

// Waits for a file to be created in a directory, for tests that act on a running program at the
// moment it makes a file (a temporary file, say).

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace net_vane::test_support {

// Watches one directory from its construction on: a file created before wait_for_created is
// called is still seen.
class DirectoryWatch {
public:
    explicit DirectoryWatch(const std::filesystem::path& dir) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE) < 0) {
            const std::string error = std::strerror(errno);
            if (fd_ >= 0) {
                ::close(fd_);
            }
            throw std::runtime_error("cannot watch " + dir.native() + ": " + error);
        }
    }
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    ~DirectoryWatch() { ::close(fd_); }

    // Whether a name starting with `prefix` was created before `timeout` passed.
    bool wait_for_created(std::string_view prefix, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name).starts_with(prefix)) {
                    return true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (got > 0 || (got < 0 && errno == EINTR)) {
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(left.count()));
        }
    }

private:
    int fd_;
};

}  // namespace net_vane::test_support
