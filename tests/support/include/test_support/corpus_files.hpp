#pragma once

// The netlists of the real-world corpus as the whole-system tests see them: every file except
// the corpus's own notes and the license/readme text of each source, in a fixed order.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

// The corpus folder (with ".." resolved, so that file URIs name the real paths) comes from
// NET_VANE_CORPUS_OR_SKIP, which skips a test when the corpus is absent.
#include "test_support/corpus.hpp"
#include "test_support/files.hpp"

namespace net_vane::corpus {

namespace fs = std::filesystem;

// Whether a file of the corpus is a netlist: not the corpus's own notes, nor the license and
// readme texts of a source (in any case, anywhere below the corpus).
inline bool is_netlist(const fs::path& path) {
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "manifest.md" || name == "simulatable.txt") {
        return false;
    }
    for (const char* prefix : {"license", "licence", "copying", "readme"}) {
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
        if (it->is_regular_file(error) && is_netlist(it->path())) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

using test_support::read_file;

// One source folder of the corpus, as the parameter of a test over each source, and whether its
// netlists include other files.
struct Source {
    const char* folder;
    bool has_includes;
};

inline void PrintTo(const Source& source, std::ostream* out) { *out << source.folder; }

// Every source folder of the corpus as a test parameter (`::testing::ValuesIn(sources())`).
inline const std::vector<Source>& sources() {
    static const std::vector<Source> SOURCES{{"ngspice", true},    {"sky130_fd_pr", true},    {"gf180mcu_fd_pr", true},
                                             {"ihp_sg13g2", true}, {"xyce_regression", true}, {"align", false},
                                             {"besd", false},      {"spicelib", true}};
    return SOURCES;
}

// Names each instance of a test over the sources after its folder.
struct SourceName {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return info.param.folder;
    }
};

// How long the server may take to publish the diagnostics of one corpus netlist. Generous: the
// sanitizer build is many times slower than the optimised one, and the slowest corpus file takes
// well under a second there.
inline constexpr std::chrono::milliseconds OPEN_TIMEOUT{120'000};

// The source folders of the corpus, one per upstream repository.
inline const std::vector<std::string>& source_folders() {
    static const std::vector<std::string> FOLDERS{"ngspice",         "sky130_fd_pr", "gf180mcu_fd_pr", "ihp_sg13g2",
                                                  "xyce_regression", "align",        "besd",           "spicelib"};
    return FOLDERS;
}

}  // namespace net_vane::corpus
