// Every real netlist of the corpus, valid UTF-8 or not, is formatted twice: the second pass must
// change nothing, and the text must keep every non-white-space character of its input.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "spice/format.hpp"
#include "spice/text.hpp"
#include "test_support/corpus.hpp"
#include "test_support/corpus_files.hpp"
#include "test_support/significant_characters.hpp"
#include "utf8/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using net_vane::corpus::is_netlist;
using net_vane::corpus::read_file;
using spice::test_support::significant_characters;

// Corpus files whose formatted text the formatter itself formats differently, with the reason.
// None is known; the two input shapes that do it (a lone "." with continuation lines, an
// unclosed quote on a joined line) are pinned in format_test.cpp, KnownSecondPassChanges.
const std::map<std::string, std::string> SECOND_PASS_EXCEPTIONS = {};

std::string first_differing_line(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    const std::size_t start = a.rfind('\n', i == 0 ? 0 : i - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    const auto line_of = [&](std::string_view s) {
        const std::size_t end = s.find('\n', from);
        return std::string(s.substr(from, end == std::string_view::npos ? s.npos : end - from));
    };
    return "«" + line_of(a) + "» vs «" + line_of(b) + "»";
}

TEST(FormatCorpus, SecondPassChangesNothingAndCharactersStay) {
    NET_VANE_CORPUS_OR_SKIP(root);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && is_netlist(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 2000u);

    const spice::FormatOptions options;
    std::size_t invalid_utf8 = 0;
    for (const fs::path& path : files) {
        const std::string relative = fs::relative(path, root).string();
        const std::string text = read_file(path);
        invalid_utf8 += utf8::is_valid(text) ? 0 : 1;
        const std::string once = spice::format_document(text, options);
        const std::string twice = spice::format_document(once, options);
        if (SECOND_PASS_EXCEPTIONS.count(relative) == 0) {
            EXPECT_EQ(once, twice) << relative << ": " << first_differing_line(once, twice);
        }
        EXPECT_EQ(significant_characters(text), significant_characters(once)) << relative;
    }
    EXPECT_GT(invalid_utf8, 0u);
}

}  // namespace
