#pragma once

// One source of the corpus as the in-process analysis tests walk it: each netlist read whole,
// with the options that analyse it from its own folder, where its includes resolve as they do
// upstream.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "spice/includes.hpp"
#include "test_support/corpus_files.hpp"
#include "test_support/disk_loader.hpp"

namespace net_vane::corpus {

// Calls `visit(path, text, options)` for every netlist below `folder` of the corpus, in order.
// A folder without netlists, or a netlist that cannot be read, fails the calling test; the
// failure ends this function only, so call it inside ASSERT_NO_FATAL_FAILURE.
template <typename Visit>
void for_each_netlist(const fs::path& corpus_dir, const std::string& folder, Visit&& visit) {
    const std::vector<fs::path> files = netlists_in(corpus_dir, folder);
    ASSERT_FALSE(files.empty()) << "no corpus at " << (corpus_dir / folder);
    for (const fs::path& file : files) {
        const std::optional<std::string> text = spice::test_support::read_whole_file(file);
        ASSERT_TRUE(text.has_value()) << file;
        spice::AnalysisOptions options;
        options.base_dir = spice::canonical_or_raw(file.parent_path());
        visit(file, *text, options);
    }
}

}  // namespace net_vane::corpus
