#include "server/file_stamp.hpp"

#include <sys/stat.h>

#include <cstdint>

namespace net_vane {

std::optional<spice::FileStamp> stamp_file(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
    };
    return spice::FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                            static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                            nanoseconds(info.st_ctim)};
}

}  // namespace net_vane
