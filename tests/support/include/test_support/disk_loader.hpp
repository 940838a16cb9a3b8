#pragma once

// Loaders that read included files straight from disk, for tests and benchmarks that analyse
// files in place: no overlay of open texts, nothing refused by kind or size.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "spice/includes.hpp"

namespace spice::test_support {

// The whole file, or nothing when the path names no regular file.
inline std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DiskLoader : public FileLoader {
public:
    std::optional<std::string> load(const std::filesystem::path& path) override { return read_whole_file(path); }
};

// Stamps a file by its size and modification time: enough for files that do not change while
// they are used, as the corpus does not.
class StampingDiskLoader : public DiskLoader {
public:
    std::optional<FileStamp> stamp(const std::filesystem::path& path) override {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error) {
            return std::nullopt;
        }
        const auto modified = std::filesystem::last_write_time(path, error);
        if (error) {
            return std::nullopt;
        }
        return FileStamp{0, 0, size, modified.time_since_epoch().count(), 0};
    }
};

}  // namespace spice::test_support
