#pragma once

// What an analysis read while it followed includes: each file it loaded (or found in the
// include cache) with the stamp its loader gave, and each candidate path it probed and did not
// find. A stored analysis stays valid while every stamp is the same and not racy, and every
// missing path is still missing; the server checks that before it analyses again.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace spice {

// What a loader can tell about the text it would give for a path without reading it: equal
// stamps that are not racy mean the same text. For a file on disk the server takes its identity
// (device and inode), its size and its modification and change times.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    // The file's times were too close to the moment of stamping for the stamp to be trusted: on
    // a file system whose clock ticks coarsely, a rewrite of the same size within the same tick
    // keeps every other field. A racy stamp never stands for the text read with it; a file read
    // again once its times are old enough gets a stamp that is not racy, and that one is trusted.
    bool racy = false;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct ReadFile {
    std::filesystem::path path;      // the resolved path handed to the loader
    std::optional<FileStamp> stamp;  // nothing: the loader could not stamp it (an open document)
    friend bool operator==(const ReadFile&, const ReadFile&) = default;
};

struct IncludeReads {
    std::vector<ReadFile> files;                 // in the order they were reached, repeats included
    std::vector<std::filesystem::path> missing;  // candidates that did not exist, in probe order
    friend bool operator==(const IncludeReads&, const IncludeReads&) = default;
};

}  // namespace spice
