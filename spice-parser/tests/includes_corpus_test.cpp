// Every netlist of the real-world corpus, analysed from its own folder: each include that
// resolves upstream must resolve here too. The only "not found" / "not readable" warnings
// allowed are the ones listed below, each for a reason that lies in the corpus itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "spice/includes.hpp"

#include "test_support/corpus.hpp"
#include "test_support/corpus_analysis.hpp"
#include "test_support/corpus_include_allowances.hpp"
#include "test_support/disk_loader.hpp"

namespace spice {
namespace {

namespace fs = std::filesystem;

using net_vane::corpus::Source;
using test_support::DiskLoader;

using corpus::IncludeAllowance;
const std::vector<IncludeAllowance>& allowed = corpus::INCLUDE_ALLOWANCES;

class CorpusIncludes : public ::testing::TestWithParam<Source> {};

TEST_P(CorpusIncludes, EveryIncludeThatResolvesUpstreamResolves) {
    NET_VANE_CORPUS_OR_SKIP(corpus_dir);
    const std::string folder = GetParam().folder;
    std::vector<std::size_t> uses(allowed.size(), 0);
    std::vector<std::string> unexpected;
    std::size_t documents = 0;
    const auto check = [&](const fs::path& file, const std::string& text, const AnalysisOptions& options) {
        DiskLoader loader;
        const DocumentAnalysis result = analyze_document(text, options, loader);
        documents += result.includes.documents.size();

        const std::string relative = fs::relative(file, corpus_dir).string();
        for (const NetlistDiagnostic& diagnostic : result.includes.diagnostics) {
            if (diagnostic.code != "spice/include-not-found") {
                continue;
            }
            bool explained = false;
            for (std::size_t i = 0; i < allowed.size(); ++i) {
                if (allowed[i].folder == folder && std::regex_match(relative, std::regex(allowed[i].root)) &&
                    std::regex_match(diagnostic.message, std::regex(allowed[i].message))) {
                    ++uses[i];
                    explained = true;
                    break;
                }
            }
            if (!explained) {
                unexpected.push_back(relative + ": " + diagnostic.message);
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(net_vane::corpus::for_each_netlist(corpus_dir, folder, check));

    if (GetParam().has_includes) {
        EXPECT_GT(documents, 0U) << "no include of " << folder << " resolved at all";
    }
    for (const std::string& line : unexpected) {
        ADD_FAILURE() << line;
    }
    // An entry that no longer matches means a problem on purpose went unreported.
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (allowed[i].folder == folder) {
            EXPECT_GT(uses[i], 0U) << "unused allowance (" << allowed[i].reason << "): " << allowed[i].root << " / "
                                   << allowed[i].message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CorpusIncludes, ::testing::ValuesIn(net_vane::corpus::sources()),
                         net_vane::corpus::SourceName{});

}  // namespace
}  // namespace spice
