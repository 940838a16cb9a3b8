#pragma once

// Replaces a file's content so that, whatever fails, the file holds either its old content or
// the whole new content: the new content goes to a fresh file beside it, is flushed to disk,
// takes the old file's permission bits (and owner, where allowed) and is renamed over it.

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace net_vane {

// Writes all of `data` to the open descriptor `fd`; returns the error of the write that failed.
using FileWriter = std::function<std::error_code(int fd, std::string_view data)>;

[[nodiscard]] std::error_code write_all_to(int fd, std::string_view data);

// When `path` is a symbolic link, the file it leads to is replaced and the link is kept.
// Something other than a regular file (a device, a pipe) cannot be replaced by renaming; it
// is opened, truncated and written in place. `writer` writes the new content (tests make it
// fail part-way); on any failure the temporary file is removed and its error returned.
[[nodiscard]] std::error_code replace_file_content(const std::filesystem::path& path, std::string_view content,
                                                  const FileWriter& writer = write_all_to);

}  // namespace net_vane
