/*
 * Writes pieces through writev in batches of at most sixteen, trimming each view by what went out,
 * and retries interrupted calls until every piece is empty or a write fails.
 */
#include "support/write_all.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include <sys/uio.h>

namespace net_vane {

std::error_code write_all(int fd, std::string_view text) noexcept {
    // A single text becomes a one-element span, so one loop serves both entry points.
    std::array<std::string_view, 1> parts{text};
    return write_all_gathered(fd, parts);
}

std::error_code write_all_gathered(int fd, std::span<std::string_view> parts) noexcept {
    // Far below the system's limit on vectors per call, and enough for the callers' few pieces.
    constexpr std::size_t VECTORS_PER_CALL = 16;
    std::size_t first = 0;  // the first part not written whole
    for (;;) {
        // Skipping empty pieces means a batch never starts with nothing, and input that is all
        // empty returns without any call.
        while (first < parts.size() && parts[first].empty()) {
            ++first;
        }
        if (first == parts.size()) {
            return {};
        }
        std::array<iovec, VECTORS_PER_CALL> vectors{};
        std::size_t count = 0;
        for (std::size_t k = first; k < parts.size() && count < vectors.size(); ++k) {
            vectors[count++] = iovec{const_cast<char*>(parts[k].data()), parts[k].size()};
        }
        const ssize_t written = ::writev(fd, vectors.data(), static_cast<int>(count));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno, std::generic_category()};
        }
        auto left = static_cast<std::size_t>(written);
        // For example, with pieces of 3 and 5 bytes and 4 written, the first piece is emptied and
        // first moves on, and the second keeps its last 4 bytes.
        while (left > 0) {
            const std::size_t taken = std::min(left, parts[first].size());
            parts[first].remove_prefix(taken);
            left -= taken;
            if (parts[first].empty()) {
                ++first;
            }
        }
    }
}

}  // namespace net_vane
