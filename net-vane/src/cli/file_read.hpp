#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace net_vane {

// Reads the whole file into `text` (replacing what it held); returns the error of the open or
// of the read that failed.
[[nodiscard]] std::error_code read_whole_file(const std::filesystem::path& path, std::string& text);

}  // namespace net_vane
