#pragma once

// The netlists of the real-world corpus as the whole-system tests see them: every file except
// the corpus's own notes and the license/readme text of each source, in a fixed order.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The corpus folder (with ".." resolved, so that file URIs name the real paths) comes from
// NET_VANE_CORPUS_OR_SKIP, which skips a test when the corpus is absent.
#include "../support/corpus.hpp"

namespace net_vane::corpus {

namespace fs = std::filesystem;

inline bool is_netlist(const fs::path& relative) {
    if (relative == "MANIFEST.md" || relative == "simulatable.txt") {
        return false;
    }
    std::string name = relative.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* prefix : {"LICENSE", "COPYING", "README"}) {
        if (name.rfind(prefix, 0) == 0) {
            return false;
        }
    }
    return true;
}

// The netlists below `folder` of the corpus (the whole corpus when empty), sorted.
inline std::vector<fs::path> netlists_in(const fs::path& root, const std::string& folder = {}) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root / folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && is_netlist(fs::relative(it->path(), root))) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source folders of the corpus, one per upstream repository.
inline const std::vector<std::string>& source_folders() {
    static const std::vector<std::string> FOLDERS{"ngspice",         "sky130_fd_pr", "gf180mcu_fd_pr",
                                                  "ihp_sg13g2",      "xyce_regression", "align",
                                                  "besd",            "spicelib"};
    return FOLDERS;
}

}  // namespace net_vane::corpus
