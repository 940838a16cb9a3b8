#pragma once

// Reading a whole file into a string, for tests that compare what a program wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace net_vane::test_support {

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace net_vane::test_support
