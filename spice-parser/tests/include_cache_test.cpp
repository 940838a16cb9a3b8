#include "spice/include_cache.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spice/analysis.hpp"
#include "test_support/disk_loader.hpp"
#include "test_support/temp_dir.hpp"

namespace spice {
namespace {

namespace fs = std::filesystem;

// Reads from disk and counts the loads, and tells a file's size without loading it. A file's
// stamp is its size and a generation the test bumps when it rewrites the file, racy for the
// paths listed in `racy`; paths listed in `open` get no stamp, as the server's open documents do.
class CountingLoader : public FileLoader {
public:
    std::optional<std::uint64_t> size(const fs::path& path) override {
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            return std::nullopt;
        }
        return fs::file_size(path);
    }
    std::optional<std::string> load(const fs::path& path) override {
        ++loads[path];
        return test_support::read_whole_file(path);
    }
    std::optional<FileStamp> stamp(const fs::path& path) override {
        if (open.count(path) != 0) {
            return std::nullopt;
        }
        std::error_code error;
        const auto size = fs::file_size(path, error);
        FileStamp stamp{1, 2, error ? 0 : size, generation[path], 0};
        stamp.racy = racy[path];
        return stamp;
    }
    std::map<fs::path, int> loads;
    std::map<fs::path, bool> racy;
    std::map<fs::path, std::int64_t> generation;
    std::map<fs::path, bool> open;
};

class IncludeCacheTest : public ::testing::Test {
public:
    void SetUp() override { options.base_dir = root_dir; }

    fs::path write(const fs::path& relative, std::string_view text) {
        const fs::path path = scratch.write(relative, text);
        ++loader.generation[path];
        return path;
    }

    DocumentAnalysis cached(std::string_view text) { return analyze_document(text, options, loader, &cache); }
    DocumentAnalysis uncached(std::string_view text) {
        CountingLoader plain;
        return analyze_document(text, options, plain);
    }

    const net_vane::test_support::TempDir scratch;
    fs::path root_dir = scratch.path();
    AnalysisOptions options;
    CountingLoader loader;
    IncludeCache cache;
};

// Everything a caller can see of an analysis, compared field by field.
void expect_same(const DocumentAnalysis& got, const DocumentAnalysis& want) {
    EXPECT_EQ(got.analysis.diagnostics, want.analysis.diagnostics);
    EXPECT_EQ(got.analysis.symbols.occurrences, want.analysis.symbols.occurrences);
    EXPECT_EQ(got.analysis.symbols.definitions, want.analysis.symbols.definitions);
    EXPECT_EQ(got.includes.diagnostics, want.includes.diagnostics);
    ASSERT_EQ(got.includes.documents.size(), want.includes.documents.size());
    for (std::size_t i = 0; i < got.includes.documents.size(); ++i) {
        const IncludedDocument& a = got.includes.documents[i];
        const IncludedDocument& b = want.includes.documents[i];
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.section, b.section);
        EXPECT_EQ(a.text(), b.text());
        EXPECT_EQ(a.symbols().occurrences, b.symbols().occurrences);
        EXPECT_EQ(a.symbols().outline, b.symbols().outline);
        EXPECT_EQ(a.symbols().definitions, b.symbols().definitions);
        EXPECT_EQ(a.symbols().references, b.symbols().references);
    }
    ASSERT_EQ(got.includes.links.size(), want.includes.links.size());
    for (std::size_t i = 0; i < got.includes.links.size(); ++i) {
        EXPECT_EQ(got.includes.links[i].target, want.includes.links[i].target);
        EXPECT_EQ(got.includes.links[i].path_span, want.includes.links[i].path_span);
    }
}

TEST_F(IncludeCacheTest, FileReachedManyTimesIsLoadedOnceAndShared) {
    const fs::path lib = write("lib.sp", ".model n nmos\n.subckt inv a b\n.ends\n");
    const std::string root = ".include lib.sp\n.include lib.sp\nX1 a b inv\nX2 a b missing\n";
    const DocumentAnalysis first = cached(root);
    const DocumentAnalysis second = cached(root);

    EXPECT_EQ(loader.loads[lib], 1);
    ASSERT_EQ(second.includes.documents.size(), 2U);
    EXPECT_EQ(first.includes.documents[0].file, first.includes.documents[1].file);
    EXPECT_EQ(first.includes.documents[0].file, second.includes.documents[1].file);
    expect_same(second, uncached(root));
}

// Each case analyses a root, changes one thing the included file's index depends on, and
// analyses again: the second result must be what an analysis without cache gives, and the
// file must have been loaded again exactly when the change can alter its index.
TEST_F(IncludeCacheTest, EveryInputOfTheIndexIsPartOfTheKey) {
    struct Case {
        const char* what;
        std::string first_root;
        std::string second_root;
        void (*change)(IncludeCacheTest&);
        int loads;
    };
    const std::string lib_tt = ".include lib.sp\n";
    const std::string tt = ".lib lib.sp tt\nX1 a b fast\n";
    const std::string ff = ".lib lib.sp ff\nX1 a b fast\n";
    const std::vector<Case> cases = {
        {"nothing changes", tt, tt, [](IncludeCacheTest&) {}, 1},
        {"the stamp changes", tt, tt,
         [](IncludeCacheTest& t) { t.write("lib.sp", ".lib tt\n.model fast nmos\n.endl\n.lib ff\n.endl\n"); }, 2},
        {"another section", tt, ff, [](IncludeCacheTest&) {}, 2},
        {"the root becomes extracted", lib_tt, lib_tt,
         [](IncludeCacheTest& t) { t.options.analysis_mode = AnalysisMode::Extracted; }, 2},
        {"the threshold changes", lib_tt, lib_tt, [](IncludeCacheTest& t) { t.options.extracted_byte_threshold = 4; },
         2},
        {"the dialect changes", tt, tt, [](IncludeCacheTest& t) { t.options.dialect = Dialect::Ngspice; }, 2},
        {"the file is open", tt, tt, [](IncludeCacheTest& t) { t.loader.open[t.root_dir / "lib.sp"] = true; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options = AnalysisOptions{};
        options.base_dir = root_dir;
        loader = CountingLoader{};
        cache.clear();
        const fs::path lib = write("lib.sp", ".lib tt\n.model slow nmos\nX9 a b fast\n.endl\n.lib ff\n.endl\n");

        const DocumentAnalysis first = cached(c.first_root);
        c.change(*this);
        const DocumentAnalysis second = cached(c.second_root);
        EXPECT_EQ(loader.loads[lib], c.loads);
        expect_same(second, uncached(c.second_root));
    }
}

// A file stamped too soon after its times may be rewritten within the same tick of the file
// system's clock, same size, same stamp (here: its generation is not bumped). Such an entry is
// never trusted, even while an earlier result still holds it; once the file is stamped without
// that doubt, its entry is trusted again.
TEST_F(IncludeCacheTest, AnEntryReadUnderARacyStampIsNeverTrusted) {
    const fs::path lib = write("lib.sp", ".model m1 nmos\n");
    const std::string root = ".include lib.sp\nM1 d g s b m2\n";
    loader.racy[lib] = true;
    const DocumentAnalysis first = cached(root);
    ASSERT_EQ(first.analysis.diagnostics.size(), 1U);

    scratch.write("lib.sp", ".model m2 nmos\n");
    const DocumentAnalysis rewritten = cached(root);
    EXPECT_EQ(rewritten.includes.documents.at(0).text(), ".model m2 nmos\n");
    EXPECT_TRUE(rewritten.analysis.diagnostics.empty());
    EXPECT_EQ(loader.loads[lib], 2);
    EXPECT_EQ(first.includes.documents.at(0).text(), ".model m1 nmos\n");

    // Read again while still racy; the same bytes keep sharing the copy already held.
    const DocumentAnalysis unchanged = cached(root);
    EXPECT_EQ(loader.loads[lib], 3);
    EXPECT_EQ(unchanged.includes.documents.at(0).file, rewritten.includes.documents.at(0).file);

    loader.racy[lib] = false;
    const DocumentAnalysis settled = cached(root);
    const DocumentAnalysis served = cached(root);
    EXPECT_EQ(loader.loads[lib], 4);
    EXPECT_EQ(served.includes.documents.at(0).file, settled.includes.documents.at(0).file);
    expect_same(served, uncached(root));
}

TEST_F(IncludeCacheTest, OpenDocumentIsNeverServedFromTheCacheAndItsEditsAreSeen) {
    const fs::path lib = write("lib.sp", ".model old nmos\n");
    const std::string root = ".include lib.sp\nM1 d g s b new\n";
    const DocumentAnalysis from_disk = cached(root);
    loader.open[lib] = true;
    write("lib.sp", ".model new nmos\n");
    const DocumentAnalysis edited = cached(root);

    EXPECT_EQ(edited.includes.documents.at(0).text(), ".model new nmos\n");
    EXPECT_TRUE(edited.analysis.diagnostics.empty());
    EXPECT_EQ(loader.loads[lib], 2);
}

// A cached file costs the budget its length as a loaded one does, so a cached analysis refuses
// exactly the files an uncached one refuses.
TEST_F(IncludeCacheTest, CachedFilesCostTheLoadBudget) {
    std::string comment(1001, '*');
    comment.back() = '\n';
    write("a.sp", comment);
    const std::string root = ".include a.sp\n.include a.sp\n.include a.sp\n";
    const std::vector<SpannedStatement> statements = parse_statements(root);
    const std::uint64_t two_loads = 2 * (1001 + INCLUDED_DOCUMENT_OVERHEAD) + 10;

    IncludeReader warm(loader, &cache, options, false);
    const IncludeContext kept = resolve_includes(statements, options, warm);
    IncludeReader reader(loader, &cache, options, false);
    const IncludeContext limited = resolve_includes(statements, options, reader, two_loads);
    CountingLoader plain;
    const IncludeContext want = resolve_includes(root, statements, options, plain, two_loads);

    EXPECT_EQ(loader.loads[root_dir / "a.sp"], 1);
    EXPECT_EQ(limited.documents.size(), 2U);
    EXPECT_EQ(limited.diagnostics, want.diagnostics);
    ASSERT_EQ(limited.diagnostics.size(), 1U);
}

// On a cache miss a file too large for what is left of the budget is refused by its size,
// unread, as without a cache; the walk goes on with the next directive.
TEST_F(IncludeCacheTest, FileTooLargeForTheBudgetIsRefusedUnreadOnACacheMiss) {
    std::string comment(5001, '*');
    comment.back() = '\n';
    const fs::path big = write("big.sp", comment);
    const fs::path small = write("a.sp", ".model n nmos\n");
    const std::string root = ".include big.sp\n.include a.sp\n";
    const std::vector<SpannedStatement> statements = parse_statements(root);
    const std::uint64_t budget = INCLUDED_DOCUMENT_OVERHEAD + 100 + INCLUDE_DIAGNOSTIC_COST;

    IncludeReader reader(loader, &cache, options, false);
    const IncludeContext limited = resolve_includes(statements, options, reader, budget);
    CountingLoader plain;
    const IncludeContext want = resolve_includes(root, statements, options, plain, budget);

    EXPECT_EQ(loader.loads[big], 0);
    EXPECT_EQ(loader.loads[small], 1);
    ASSERT_EQ(limited.documents.size(), 1U);
    EXPECT_EQ(limited.documents[0].path, small);
    EXPECT_EQ(limited.diagnostics, want.diagnostics);
    ASSERT_EQ(limited.diagnostics.size(), 1U);
}

TEST_F(IncludeCacheTest, CacheHoldsOnlyWhatSomeResultHolds) {
    const fs::path lib = write("lib.sp", ".model n nmos\n");
    std::optional<DocumentAnalysis> held = cached(".include lib.sp\n");
    static_cast<void>(cached(".include lib.sp\n"));
    EXPECT_EQ(loader.loads[lib], 1);

    held.reset();
    static_cast<void>(cached(".include lib.sp\n"));
    EXPECT_EQ(loader.loads[lib], 2);

    held = cached(".include lib.sp\n");
    cache.clear();
    static_cast<void>(cached(".include lib.sp\n"));
    EXPECT_EQ(loader.loads[lib], 4);
}

// Many files cached and released in turn: released entries are swept, so the map does not
// grow with the number of files ever cached.
TEST_F(IncludeCacheTest, ReleasedEntriesAreSwept) {
    for (int i = 0; i < 500; ++i) {
        const fs::path path = root_dir / ("f" + std::to_string(i));
        auto indexed = std::make_shared<const IndexedInclude>();
        static_cast<void>(
            cache.insert(IncludeCacheKey{path, std::nullopt, FileStamp{}, false, 0, Dialect::Hspice}, indexed));
    }
    const IncludeCacheKey last{root_dir / "f499", std::nullopt, FileStamp{}, false, 0, Dialect::Hspice};
    auto held = std::make_shared<const IndexedInclude>();
    EXPECT_EQ(cache.insert(last, held), held);
    EXPECT_EQ(cache.find(last), held);
    EXPECT_LT(cache.size(), 100U);
}

TEST_F(IncludeCacheTest, ConcurrentAnalysesShareOneCopy) {
    write("lib.sp", ".model n nmos\n.subckt inv a b\n.ends\n");
    const std::string root = ".include lib.sp\nX1 a b inv\n";
    std::vector<DocumentAnalysis> results(4);
    std::vector<std::thread> threads;
    for (DocumentAnalysis& result : results) {
        threads.emplace_back([&] {
            CountingLoader own;  // a loader per analysis, as the server gives
            for (int i = 0; i < 20; ++i) result = analyze_document(root, options, own, &cache);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const DocumentAnalysis& result : results) {
        expect_same(result, uncached(root));
        EXPECT_EQ(result.includes.documents.at(0).file, results[0].includes.documents.at(0).file);
    }
}

TEST_F(IncludeCacheTest, RecordsWhatWasReadAndWhatWasMissing) {
    const fs::path library_dir = root_dir / "libs";
    const fs::path a = write("libs/a.sp", ".include b.sp\n");
    options.library_paths = {root_dir / "none", library_dir};
    const std::string root = ".include a.sp\n.include /no/such/file.sp\n";
    const DocumentAnalysis result = cached(root);

    ASSERT_EQ(result.reads.files.size(), 1U);
    EXPECT_EQ(result.reads.files[0].path, a);
    EXPECT_EQ(result.reads.files[0].stamp, loader.stamp(a));
    EXPECT_EQ(result.reads.missing,
              (std::vector<fs::path>{root_dir / "a.sp", root_dir / "none" / "a.sp", library_dir / "b.sp",
                                     root_dir / "none" / "b.sp", library_dir / "b.sp", "/no/such/file.sp"}));
}

}  // namespace
}  // namespace spice
