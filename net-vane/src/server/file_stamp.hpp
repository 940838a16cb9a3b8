#pragma once

// The stamp of a file on disk, by which an included file's index is kept and a stored
// analysis is known to be current.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "spice/include_reads.hpp"

namespace net_vane {

// A file whose modification or change time is less than this before the moment it is stamped,
// or later than that moment, gets a racy stamp. Two seconds covers the coarsest timestamps in
// use (one second on ext2, ext3 with small inodes and several network file systems) with room
// for the tick of the clock that stamps the times.
inline constexpr std::chrono::nanoseconds RACY_STAMP_WINDOW = std::chrono::seconds(2);

// The identity (device and inode), size, and modification and change times of the file a path
// names, links followed, as the file system reports them (never racy); nothing when it cannot
// be examined. Rewriting or replacing the file changes at least one of them, unless it happens
// within one tick of the file system's clock.
[[nodiscard]] std::optional<spice::FileStamp> examine_file(const std::filesystem::path& path);

// Nanoseconds since the epoch on the real-time clock, the clock that file times are taken from.
[[nodiscard]] std::int64_t real_time_now_ns();

// How the server stamps files: examined as the file system reports them, and racy when their
// times are within RACY_STAMP_WINDOW of the real-time clock's reading taken just before.
// Tests put in their own file system or clock.
struct FileStamper {
    std::function<std::optional<spice::FileStamp>(const std::filesystem::path&)> examine = examine_file;
    std::function<std::int64_t()> now_ns = real_time_now_ns;

    [[nodiscard]] std::optional<spice::FileStamp> stamp(const std::filesystem::path& path) const;
};

}  // namespace net_vane
