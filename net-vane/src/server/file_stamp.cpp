#include "server/file_stamp.hpp"

#include <sys/stat.h>

namespace net_vane {

std::optional<spice::FileStamp> examine_file(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
    };
    return spice::FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                            static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                            nanoseconds(info.st_ctim)};
}

std::int64_t real_time_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<spice::FileStamp> FileStamper::stamp(const std::filesystem::path& path) const {
    // The clock is read first: a rewrite made while the file is examined, or after, and then
    // read, can only look more recent than this moment, never older.
    const std::int64_t now = now_ns();
    std::optional<spice::FileStamp> stamp = examine(path);
    if (stamp) {
        const std::int64_t trusted_before = now - RACY_STAMP_WINDOW.count();
        stamp->racy = stamp->modified_ns > trusted_before || stamp->changed_ns > trusted_before;
    }
    return stamp;
}

}  // namespace net_vane
