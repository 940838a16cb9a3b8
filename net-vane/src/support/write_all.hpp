#pragma once

// Writing every byte to a descriptor, through partial writes and interrupted calls.

#include <span>
#include <string_view>
#include <system_error>

namespace net_vane {

// Writes all of `text` to `fd`. Returns the error of the write that failed; what went out
// before it stays written. Blocks as the descriptor blocks; any thread may call it, and two
// threads writing to one descriptor at once may interleave their bytes.
[[nodiscard]] std::error_code write_all(int fd, std::string_view text) noexcept;

// The same for several pieces in order, gathered into as few system calls as the descriptor
// takes (writev), so that a header and a large body go out together without being copied into
// one buffer. Consumes `parts`: on return each view holds what of it was not written (all are
// empty on success). The views' bytes are only read, and only during the call.
[[nodiscard]] std::error_code write_all_gathered(int fd, std::span<std::string_view> parts) noexcept;

}  // namespace net_vane
