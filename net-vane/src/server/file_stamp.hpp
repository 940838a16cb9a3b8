#pragma once

// The stamp of a file on disk, by which an included file's index is kept and a stored
// analysis is known to be current.

#include <filesystem>
#include <optional>

#include "spice/include_reads.hpp"

namespace net_vane {

// The identity (device and inode), size, and modification and change times of the file a path
// names, links followed; nothing when it cannot be examined. Rewriting or replacing the file
// changes at least one of them.
[[nodiscard]] std::optional<spice::FileStamp> stamp_file(const std::filesystem::path& path);

}  // namespace net_vane
