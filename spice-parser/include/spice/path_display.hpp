#pragma once

// How a file-system path appears in messages, for every part of the system that names a file.

#include <filesystem>
#include <string>

namespace spice {

// The path's bytes as written, with each maximal ill-formed UTF-8 subsequence shown as one
// U+FFFD (to_utf8_lossy), so any path the system gives prints as text.
[[nodiscard]] std::string path_display_text(const std::filesystem::path& path);

}  // namespace spice
