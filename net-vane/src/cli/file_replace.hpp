#pragma once

// Replaces a file's content so that, whatever fails, the file holds either its old content or
// the whole new content: the new content goes to a fresh file beside it, is flushed to disk,
// takes the old file's permission bits (and owner, where allowed) and is renamed over it.

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "support/write_all.hpp"

namespace net_vane {

// Writes all of `data` to the open descriptor `fd`; returns the error of the write that failed.
using FileWriter = std::function<std::error_code(int fd, std::string_view data)>;

// Whether the caller could open `path` (through symbolic links: the file they lead to) for
// writing, decided as the system decides it: faccessat(W_OK, AT_EACCESS) with the effective
// user and groups, so a read-only file is refused to its owner but not to root. Returns the
// error that opening it for writing would give (permission denied, read-only file system, ...).
[[nodiscard]] std::error_code check_write_access(const std::filesystem::path& path);

// A file that the caller could not open for writing (check_write_access) is refused with that
// error and left as it is, although renaming over it would succeed.
// When `path` is a symbolic link, the file it leads to is replaced and the link is kept.
// Something other than a regular file (a device, a pipe) cannot be replaced by renaming; it
// is opened, truncated and written in place. `writer` writes the new content (tests make it
// fail part-way); on any failure the temporary file is removed and its error returned. An
// exception thrown by `writer` passes through, and the temporary file is removed all the same.
[[nodiscard]] std::error_code replace_file_content(const std::filesystem::path& path, std::string_view content,
                                                   const FileWriter& writer = write_all);

}  // namespace net_vane
