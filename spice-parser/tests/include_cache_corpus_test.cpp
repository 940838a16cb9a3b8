// Every netlist of the corpus, analysed from its own folder with and without the include
// cache: the results must be the same in every part a caller sees. One cache serves each corpus
// source and the latest results are kept, so files are also shared between neighbouring
// netlists (the process kits' libraries are included by many), and each netlist is analysed a
// second time with every file it reaches already cached. One test per source keeps each run
// well within the test timeout under the sanitizers.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "spice/include_cache.hpp"
#include "spice/includes.hpp"
#include "spice/text.hpp"
#include "test_support/corpus.hpp"
#include "test_support/corpus_analysis.hpp"
#include "test_support/disk_loader.hpp"

namespace spice {
namespace {

namespace fs = std::filesystem;
using net_vane::corpus::Source;
using test_support::StampingDiskLoader;

bool same_symbols(const SymbolTable& a, const SymbolTable& b) {
    return a.occurrences == b.occurrences && a.outline == b.outline && a.definitions == b.definitions &&
           a.references == b.references && a.model_bins == b.model_bins;
}

bool same_links(const std::vector<IncludeLink>& a, const std::vector<IncludeLink>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const IncludeLink& x, const IncludeLink& y) {
        return x.is_lib == y.is_lib && x.target == y.target && x.section == y.section && x.path_span == y.path_span &&
               x.section_span == y.section_span;
    });
}

// The first part in which two results differ, or nothing.
std::optional<std::string> first_difference(const DocumentAnalysis& got, const DocumentAnalysis& want) {
    if (got.analysis.diagnostics != want.analysis.diagnostics) return "diagnostics";
    if (!same_symbols(got.analysis.symbols, want.analysis.symbols)) return "root symbols";
    if (got.analysis.extracted != want.analysis.extracted) return "extracted flag";
    if (got.includes.diagnostics != want.includes.diagnostics) return "include diagnostics";
    if (!same_links(got.includes.links, want.includes.links)) return "links";
    if (got.reads != want.reads) return "record of what was read";
    const auto& a = got.includes.documents;
    const auto& b = want.includes.documents;
    if (a.size() != b.size()) return "number of included documents";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].section != b[i].section || a[i].text() != b[i].text() ||
            !same_symbols(a[i].symbols(), b[i].symbols())) {
            return "included document " + std::to_string(i) + " (" + a[i].path.string() + ")";
        }
    }
    return std::nullopt;
}

class IncludeCacheCorpus : public ::testing::TestWithParam<Source> {};

TEST_P(IncludeCacheCorpus, CachedAnalysisEqualsUncachedOnEveryNetlist) {
    NET_VANE_CORPUS_OR_SKIP(corpus_dir);
    IncludeCache cache;
    std::deque<DocumentAnalysis> kept;  // what holds the cached files
    std::size_t shared_documents = 0;
    const auto check = [&](const fs::path& file, const std::string& text, const AnalysisOptions& options) {
        StampingDiskLoader plain;  // stamps too, so that the records of what was read compare
        const DocumentAnalysis want = analyze_document(text, options, plain);
        for (const char* road : {"first cached", "second cached"}) {
            StampingDiskLoader loader;
            DocumentAnalysis got = analyze_document(text, options, loader, &cache);
            const std::optional<std::string> difference = first_difference(got, want);
            EXPECT_FALSE(difference.has_value()) << file << ", " << road << " analysis: " << *difference;
            got.analysis.tree.reset();
            kept.push_back(std::move(got));
        }
        if (kept.size() > 64) {
            kept.pop_front();
            kept.pop_front();
        }
        const DocumentAnalysis& again = kept.back();
        const DocumentAnalysis& before = kept[kept.size() - 2];
        for (std::size_t i = 0; i < again.includes.documents.size(); ++i) {
            shared_documents += again.includes.documents[i].file == before.includes.documents[i].file ? 1 : 0;
        }
    };
    ASSERT_NO_FATAL_FAILURE(net_vane::corpus::for_each_netlist(corpus_dir, GetParam().folder, check));
    // Without sharing the test would compare nothing of the cache.
    if (GetParam().has_includes) {
        EXPECT_GT(shared_documents, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, IncludeCacheCorpus, ::testing::ValuesIn(net_vane::corpus::sources()),
                         net_vane::corpus::SourceName{});

}  // namespace
}  // namespace spice
