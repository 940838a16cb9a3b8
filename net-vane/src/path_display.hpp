#pragma once

// How a file-system path appears in messages: its bytes as written, with every byte sequence
// that is not UTF-8 shown as U+FFFD.

#include <filesystem>
#include <string>
#include <string_view>

namespace net_vane {

// Replaces each maximal ill-formed subsequence with one U+FFFD (the Unicode recommended
// practice), so a truncated character shows as a single replacement mark.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

[[nodiscard]] std::string display_path(const std::filesystem::path& path);

}  // namespace net_vane
