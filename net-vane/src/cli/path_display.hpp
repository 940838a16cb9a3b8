#pragma once

// How a file-system path appears in messages: its bytes as written, with every byte sequence
// that is not UTF-8 shown as U+FFFD.

#include <filesystem>
#include <string>
#include <string_view>

namespace net_vane {

[[nodiscard]] std::string display_path(const std::filesystem::path& path);

}  // namespace net_vane
