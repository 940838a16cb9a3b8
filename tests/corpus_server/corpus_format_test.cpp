// `net-vane format` on every real netlist of the corpus, through the real program: a copy of each
// UTF-8 netlist is rewritten with --write, and --check on the rewritten copies must then find
// nothing left to change. Files that are not UTF-8 are refused by the command and counted.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "spice/text.hpp"
#include "test_support/corpus_files.hpp"
#include "test_support/run_process.hpp"
#include "test_support/temp_dir.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::corpus {
namespace {

using test_support::ProcessResult;
using test_support::RunOptions;
using test_support::TempDir;
using namespace std::chrono_literals;

// Corpus files whose formatted text the formatter formats differently again, with the reason;
// kept in step with the formatter's own corpus test (spice-parser/tests/format_corpus_test.cpp),
// which knows of none.
const std::map<std::string, std::string> SECOND_PASS_EXCEPTIONS = {};

// Files per command line, well inside the argument-length limit.
constexpr std::size_t FILES_PER_RUN = 200;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs `net-vane format FLAG` over the files in chunks; returns the standard error lines of all
// runs and fails the test on a status other than those allowed.
std::vector<std::string> run_format(const std::string& flag, const std::vector<std::string>& paths,
                                    int allowed_status) {
    std::vector<std::string> report;
    RunOptions options;
    options.timeout = 600s;
    for (std::size_t first = 0; first < paths.size(); first += FILES_PER_RUN) {
        std::vector<std::string> args{"format", flag};
        for (std::size_t i = first; i < std::min(paths.size(), first + FILES_PER_RUN); ++i) {
            args.push_back(paths[i]);
        }
        const ProcessResult result = test_support::run_process(NET_VANE_BINARY, args, options);
        EXPECT_FALSE(result.timed_out) << "format " << flag << " timed out";
        EXPECT_TRUE(result.status == 0 || result.status == allowed_status)
            << "format " << flag << ": status " << result.status << " signal " << result.signal << "\n"
            << result.err;
        EXPECT_EQ(result.out, "") << "format " << flag << " printed text";
        for (std::string& line : lines_of(result.err)) {
            report.push_back(std::move(line));
        }
    }
    return report;
}

TEST(CorpusFormat, SecondFormatOfEveryNetlistChangesNothing) {
    NET_VANE_CORPUS_OR_SKIP(root);
    const std::vector<fs::path> files = netlists_in(root);
    ASSERT_GT(files.size(), 2000U) << "no corpus at " << root;

    const TempDir scratch;
    std::vector<std::string> copies;
    std::map<std::string, std::string> source_of;  // copy path -> corpus-relative path
    std::size_t skipped_not_utf8 = 0;
    for (const fs::path& file : files) {
        const std::string text = read_file(file);
        if (!utf8::is_valid(text)) {
            ++skipped_not_utf8;
            continue;
        }
        // Flat names: the formatter follows no includes, so the folder does not matter.
        const std::string copy = scratch.write("n" + std::to_string(copies.size()) + ".sp", text).string();
        source_of[copy] = fs::relative(file, root).string();
        copies.push_back(copy);
    }
    EXPECT_GT(skipped_not_utf8, 0U) << "the corpus holds files that are not UTF-8";

    std::size_t written = 0;
    for (const std::string& line : run_format("--write", copies, 0)) {
        EXPECT_TRUE(line.rfind("wrote ", 0) == 0) << line;
        written += line.rfind("wrote ", 0) == 0 ? 1 : 0;
    }
    EXPECT_GT(written, 0U);

    constexpr std::string_view WOULD = "would reformat ";
    for (const std::string& line : run_format("--check", copies, 1)) {
        ASSERT_TRUE(line.rfind(WOULD, 0) == 0) << line;
        const auto found = source_of.find(line.substr(WOULD.size()));
        const std::string source = found == source_of.end() ? line : found->second;
        if (SECOND_PASS_EXCEPTIONS.count(source) == 0) {
            ADD_FAILURE() << source << ": formatting the formatted text changes it again";
        }
    }
    std::cout << copies.size() << " netlists formatted, " << written << " changed by the first pass, "
              << skipped_not_utf8 << " skipped (not UTF-8)\n";
}

}  // namespace
}  // namespace net_vane::corpus
