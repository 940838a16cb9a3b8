#pragma once

// An owned file descriptor, closed when its owner goes, on every way out.

#include <system_error>
#include <utility>

namespace net_vane {

// Owns at most one descriptor (-1 for none); movable, not copyable. Like any object it is not
// for several threads at once, but each owner closes only its own descriptor.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    // Takes ownership of `fd`; a negative value (a failed open, say) owns nothing.
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    // The descriptor, still owned here: valid while this owner holds it.
    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it; the caller closes it.
    [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the descriptor held, ignoring a failure, and owns `fd` instead.
    void reset(int fd = -1) noexcept;
    // Closes the descriptor now and returns the failure that close(2) reports (a delayed write
    // error, say), where the destructor would ignore it. The descriptor is released either way:
    // on Linux it is gone even when close fails, EINTR included, so it is never closed twice.
    [[nodiscard]] std::error_code close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace net_vane
