/*
 * Tests include resolution through analyze_document and resolve_includes: how deep and how often
 * files are entered, where cycles are reported, how relative and absolute paths are looked up, how
 * .lib sections pick statements, how include problems merge with the root's own warnings, and the
 * lookups done later on a stored IncludeContext. The IncludesTest fixture writes netlists into a
 * temporary folder and points options.base_dir at it. It passes a recording DiskLoader, so each
 * test can check both what was entered and which paths were actually read. The helpers paths_of,
 * defines_model and include_warning turn results and expectations into values that EXPECT_EQ can
 * compare.
 */
#include "spice/includes.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spice/analysis.hpp"
#include "spice/include_resolution.hpp"
#include "spice/path_display.hpp"
#include "test_support/disk_loader.hpp"
#include "test_support/temp_dir.hpp"
#include "test_support/text_spans.hpp"

namespace spice {
namespace {

namespace fs = std::filesystem;
using test_support::span_of;

// Reads included files from disk; a directory or a missing file gives nothing. Records every
// path it was asked to load. Tells the size of a regular file unless `knows_sizes` is false.
class DiskLoader : public FileLoader {
public:
    // The error_code overload of is_regular_file makes a missing path or a directory give nullopt
    // instead of throwing. Returning nullopt when knows_sizes is false makes the resolver read a
    // file before it can learn its length, which the budget test uses.
    std::optional<std::uint64_t> size(const fs::path& path) override {
        std::error_code error;
        if (!knows_sizes || !fs::is_regular_file(path, error)) {
            return std::nullopt;
        }
        return fs::file_size(path);
    }
    // The path is recorded before the read, so `requested` counts every attempt, failed ones
    // included: a directory is asked for and still gives nothing.
    std::optional<std::string> load(const fs::path& path) override {
        requested.push_back(path);
        return test_support::read_whole_file(path);
    }
    // Kept in call order and never cleared by the loader itself, so tests compare the whole vector
    // or its size to prove how many reads a scenario needed.
    std::vector<fs::path> requested;
    // Set to false partway through the budget test to switch from refusing by announced size to
    // refusing after measuring the loaded text.
    bool knows_sizes = true;
};

// A temporary folder of netlists, removed after each test.
class IncludesTest : public ::testing::Test {
protected:
    // Only the root's base folder is set here; the root text itself is never a file on disk, so
    // relative directives in it resolve against the temporary folder.
    void SetUp() override { options.base_dir = root_dir; }

    // Tests write nested names such as "sub/local.sp" directly, and the returned path is the
    // file's full location inside the scratch folder.
    fs::path write(const fs::path& relative, std::string_view text) { return scratch.write(relative, text); }

    // Uses the fixture's options and loader, so a test changes `options` before calling, and
    // `loader.requested` piles up over every call made within one test.
    DocumentAnalysis analyze(std::string_view text) { return analyze_document(text, options, loader); }

    // Declared before root_dir on purpose: members are initialised in declaration order, so
    // scratch already exists when root_dir reads scratch.path().
    const net_vane::test_support::TempDir scratch;
    fs::path root_dir = scratch.path();
    AnalysisOptions options;
    DiskLoader loader;
};

// Keeps the documents' order and their duplicates, which is what lets tests check depth-first
// entry and repeated entries such as {a, a}.
std::vector<fs::path> paths_of(const IncludeContext& context) {
    std::vector<fs::path> paths;
    for (const IncludedDocument& document : context.documents) {
        paths.push_back(document.path);
    }
    return paths;
}

// Looks only for a Model definition in that document's own symbols; it is how the section tests
// tell which statements a .lib selection kept.
bool defines_model(const IncludedDocument& document, std::string_view name) {
    return definition_of(document.symbols(), NameKind::Model, name).has_value();
}

// root_span is left empty for a problem in the root's own directive, and is set to the root
// directive that started the chain when the problem lies inside an included file.
NetlistDiagnostic include_warning(std::string message, std::string code, Span span,
                                  std::optional<Span> root_span = std::nullopt) {
    return NetlistDiagnostic{std::move(message), std::move(code), span, Severity::Warning, root_span};
}

// ---------------------------------------------------------------------------------------------
// Depth, repetition and cycles

TEST_F(IncludesTest, DepthZeroRefusesEveryRootDirectiveWithoutLoading) {
    // The file exists, so the only reason nothing is entered is the depth limit; the path of the
    // .lib directive need not exist at all.
    write("a.sp", ".model a nmos\n");
    // With a limit of zero even the root's own directives are refused, before any load and before
    // any path lookup.
    options.max_depth = 0;
    const std::string root = ".include 'a.sp'\n.lib \"nowhere/b.lib\" tt\n";
    const DocumentAnalysis result = analyze(root);

    // Refused directives cost no read: the depth check comes before the loader is asked.
    EXPECT_TRUE(loader.requested.empty());
    EXPECT_TRUE(result.includes.documents.empty());
    EXPECT_TRUE(result.includes.links.empty());
    const std::vector<NetlistDiagnostic> expected{
        include_warning("include depth exceeded (max 0) for 'a.sp'", "spice/include-depth", span_of(root, "a.sp")),
        include_warning("include depth exceeded (max 0) for 'nowhere/b.lib'", "spice/include-depth",
                        span_of(root, "nowhere/b.lib")),
    };
    // Each warning sits on the path token as written in the root, whichever directive kind it came
    // from, .include or .lib.
    EXPECT_EQ(result.includes.diagnostics, expected);
    // The root text has nothing else to warn about, so the merged analysis list holds exactly the
    // include warnings.
    EXPECT_EQ(result.analysis.diagnostics, expected);
}

// Depth counts entered files: a.sp is depth one and is entered, while its own .inc is the second
// level and is refused.
TEST_F(IncludesTest, DepthOneRefusesDirectivesInsideIncludedFiles) {
    const std::string a = "* a\n.inc b.sp\n";
    write("a.sp", a);
    write("b.sp", ".model b nmos\n");
    options.max_depth = 1;
    const std::string root = ".include a.sp\n";
    const DocumentAnalysis result = analyze(root);

    EXPECT_EQ(paths_of(result.includes), std::vector<fs::path>{root_dir / "a.sp"});
    // The span lies in a.sp's text, and root_span points back to the root directive that led
    // there.
    const std::vector<NetlistDiagnostic> expected{include_warning(
        "include depth exceeded (max 1) for 'b.sp'", "spice/include-depth", span_of(a, "b.sp"), span_of(root, "a.sp"))};
    EXPECT_EQ(result.includes.diagnostics, expected);
}

// Entering the same file twice from separate directives is no cycle, because neither entry is on
// the other's chain.
TEST_F(IncludesTest, FileIncludedTwiceIsEnteredTwice) {
    write("a.sp", ".model a nmos\n");
    const std::string root = ".include a.sp\n.include ./a.sp\n";
    const DocumentAnalysis result = analyze(root);

    const fs::path a = root_dir / "a.sp";
    // "./a.sp" resolves to the same canonical path as "a.sp", and both entries are kept rather
    // than merged.
    EXPECT_EQ(paths_of(result.includes), (std::vector<fs::path>{a, a}));
    ASSERT_EQ(result.includes.links.size(), 2U);
    EXPECT_EQ(result.includes.links[0].target, a);
    EXPECT_EQ(result.includes.links[1].target, a);
    EXPECT_EQ(result.includes.links[1].path_span, span_of(root, "./a.sp"));
    EXPECT_TRUE(result.analysis.diagnostics.empty());
    // No caching between directives: each entry reads the file again.
    EXPECT_EQ(loader.requested.size(), 2U);
}

// Chains are root→a→c and root→b→c; c appears on each but never twice on one, so it is entered
// once per chain with no warning.
TEST_F(IncludesTest, DiamondEntersSharedFileOncePerChainDepthFirst) {
    write("a.sp", ".include c.sp\n");
    write("b.sp", ".include c.sp\n");
    write("c.sp", ".model c nmos\n");
    const DocumentAnalysis result = analyze(".include a.sp\n.include b.sp\n");

    // The order a, c, b, c shows that each file's own directives are followed before the next root
    // directive.
    EXPECT_EQ(paths_of(result.includes),
              (std::vector<fs::path>{root_dir / "a.sp", root_dir / "c.sp", root_dir / "b.sp", root_dir / "c.sp"}));
    EXPECT_TRUE(result.includes.diagnostics.empty());
    // A link targets the directive's own file, not the last file its chain added.
    ASSERT_EQ(result.includes.links.size(), 2U);
    EXPECT_EQ(result.includes.links[0].target, root_dir / "a.sp");
    EXPECT_EQ(result.includes.links[1].target, root_dir / "b.sp");
}

// self.sp closes a cycle on itself at once, and a.sp→b.sp→a.sp closes one on the way back to a.sp.
TEST_F(IncludesTest, SelfAndMutualCyclesAreReportedWhereTheyClose) {
    const std::string self = ".include self.sp\n.model s nmos\n";
    write("self.sp", self);
    const std::string a = ".include b.sp\n";
    const std::string b = "* b\n.include a.sp\n";
    write("a.sp", a);
    write("b.sp", b);
    const std::string root = ".include self.sp\n.include a.sp\n";
    const DocumentAnalysis result = analyze(root);

    // Each cycling file is entered only the first time; the directive that would enter it again is
    // refused.
    EXPECT_EQ(paths_of(result.includes),
              (std::vector<fs::path>{root_dir / "self.sp", root_dir / "a.sp", root_dir / "b.sp"}));
    // Each warning sits in the text of the file that holds the closing directive and names the
    // canonical path of the file it tried to enter again.
    const std::vector<NetlistDiagnostic> expected{
        include_warning("include cycle involving '" + (root_dir / "self.sp").string() + "'", "spice/include-cycle",
                        span_of(self, "self.sp"), span_of(root, "self.sp")),
        include_warning("include cycle involving '" + (root_dir / "a.sp").string() + "'", "spice/include-cycle",
                        span_of(b, "a.sp"), span_of(root, "a.sp")),
    };
    EXPECT_EQ(result.includes.diagnostics, expected);
}

// The root text is analysed under a placeholder, not as root.sp, so reaching root.sp on disk
// enters it as an ordinary document.
TEST_F(IncludesTest, RootReachedThroughItsRealPathIsEnteredOnceMore) {
    const std::string root = ".include a.sp\n";
    write("root.sp", root);
    write("a.sp", ".include root.sp\n");
    const DocumentAnalysis result = analyze(root);

    // root.sp then includes a.sp, which is already on the chain root→a→root.sp, so that closes the
    // cycle instead.
    EXPECT_EQ(paths_of(result.includes), (std::vector<fs::path>{root_dir / "a.sp", root_dir / "root.sp"}));
    ASSERT_EQ(result.includes.diagnostics.size(), 1U);
    EXPECT_EQ(result.includes.diagnostics[0].message, "include cycle involving '" + (root_dir / "a.sp").string() + "'");
    // root.sp was written from the same string as the root, so span_of on `root` gives the span
    // inside root.sp's text.
    EXPECT_EQ(result.includes.diagnostics[0].span, span_of(root, "a.sp"));  // in root.sp's copy of the text
}

// A file named like the root placeholder is treated as the root on the chain, so it is refused as
// a cycle without being read, even though it exists.
TEST_F(IncludesTest, PathOfTheRootPlaceholderIsACycle) {
    write("__root__", ".model r nmos\n");
    const std::string root = ".include __root__\n";
    const DocumentAnalysis result = analyze(root);

    EXPECT_TRUE(loader.requested.empty());
    EXPECT_EQ(result.includes.diagnostics, std::vector<NetlistDiagnostic>{include_warning(
                                               "include cycle involving '" + (root_dir / "__root__").string() + "'",
                                               "spice/include-cycle", span_of(root, "__root__"))});
}

// link.sp is a file link to real/a.sp and alias is a folder link to real.
TEST_F(IncludesTest, SymbolicLinksResolveToTheirTarget) {
    write("real/a.sp", ".include ../link.sp\n");
    fs::create_symlink(root_dir / "real" / "a.sp", root_dir / "link.sp");
    fs::create_directory_symlink(root_dir / "real", root_dir / "alias");
    const DocumentAnalysis result = analyze(".include alias/a.sp\n");

    // Both spellings canonicalise to real/a.sp, so the second entry is a cycle.
    EXPECT_EQ(paths_of(result.includes), std::vector<fs::path>{root_dir / "real" / "a.sp"});
    ASSERT_EQ(result.includes.diagnostics.size(), 1U);
    EXPECT_EQ(result.includes.diagnostics[0].code, "spice/include-cycle");
}

// A directory resolves to a path but gives no text, which is reported as not readable under the
// include-not-found code with the canonical path.
TEST_F(IncludesTest, UnreadableFileLeavesTheChainSoLaterDirectivesTryAgain) {
    fs::create_directories(root_dir / "dir.sp");
    const std::string root = ".include dir.sp\n.include dir.sp\n";
    const DocumentAnalysis result = analyze(root);

    const std::string message = "include file not readable: '" + (root_dir / "dir.sp").string() + "'";
    // The third argument of span_of picks the occurrence, so each warning sits on its own
    // directive's copy of "dir.sp".
    const std::vector<NetlistDiagnostic> expected{
        include_warning(message, "spice/include-not-found", span_of(root, "dir.sp", 0)),
        include_warning(message, "spice/include-not-found", span_of(root, "dir.sp", 1)),
    };
    EXPECT_EQ(result.includes.diagnostics, expected);
    // The failed file is not left on the chain, so the second directive tries again and the loader
    // is asked twice.
    EXPECT_EQ(loader.requested.size(), 2U);
    // Nothing was entered, so no link is made for either directive.
    EXPECT_TRUE(result.includes.links.empty());
}

// a.sp is 14 bytes, so two entries of it plus two warnings plus 10 bytes of slack fit the budget,
// while big.sp, over 64 KiB, cannot fit.
TEST_F(IncludesTest, LoadBudgetRefusesEachFileThatDoesNotFitAndGoesOn) {
    const std::string a = ".model a nmos\n";
    write("a.sp", a);
    // Padding the comment line makes big.sp far larger than any budget used below.
    write("big.sp", "* " + std::string(64 * 1024, 'x') + "\n.model big nmos\n");
    const std::string root = ".include big.sp\n.include a.sp\n.include a.sp\n.include missing.sp\n";
    const std::vector<NetlistDiagnostic> expected{
        include_warning("include file not readable: '" + (root_dir / "big.sp").string() + "'",
                        "spice/include-not-found", span_of(root, "big.sp")),
        include_warning("include file not found: 'missing.sp'", "spice/include-not-found", span_of(root, "missing.sp")),
    };
    // Room for two loads of a.sp and two warnings, far too little for big.sp.
    const std::uint64_t budget = 2 * (a.size() + INCLUDED_DOCUMENT_OVERHEAD) + 2 * INCLUDE_DIAGNOSTIC_COST + 10;

    // Refused by its size, big.sp is never read.
    const IncludeContext context = resolve_includes(root, parse_statements(root), options, loader, budget);
    // Refusing big.sp does not stop resolution: both later a.sp directives are still entered.
    EXPECT_EQ(paths_of(context), (std::vector<fs::path>{root_dir / "a.sp", root_dir / "a.sp"}));
    EXPECT_EQ(context.links.size(), 2U);
    EXPECT_EQ(context.diagnostics, expected);
    // big.sp never appears among the reads, so its refusal came from its announced size alone.
    EXPECT_EQ(loader.requested, (std::vector<fs::path>{root_dir / "a.sp", root_dir / "a.sp"}));

    // A loader that cannot tell sizes: big.sp is read, then refused all the same.
    loader.requested.clear();
    // Without sizes the resolver must read big.sp first; it then finds the text too large and
    // refuses it with the same warning.
    loader.knows_sizes = false;
    const IncludeContext measured = resolve_includes(root, parse_statements(root), options, loader, budget);
    EXPECT_EQ(paths_of(measured), paths_of(context));
    EXPECT_EQ(measured.diagnostics, expected);
    // Three reads: big.sp once and a.sp twice.
    EXPECT_EQ(loader.requested.size(), 3U);

    // Warnings cost too: the one the budget cannot pay for is the last.
    const std::string missing = ".inc m1\n.inc m2\n.inc m3\n.inc m4\n";
    // Four missing files with room for two full warning costs plus 100 bytes: the expectation is
    // three warnings, so the fourth is dropped once the remaining budget can no longer pay.
    const IncludeContext failing =
        resolve_includes(missing, parse_statements(missing), options, loader, 2 * INCLUDE_DIAGNOSTIC_COST + 100);
    EXPECT_EQ(failing.diagnostics.size(), 3U);
}

// b0 to b11 each include the next level four times, and b12 defines one model.
TEST_F(IncludesTest, IncludeBombEndsWithinTheBudget) {
    // Each level includes the next four times: 4^12 documents if every chain were followed.
    for (int level = 0; level < 12; ++level) {
        const std::string next = "b" + std::to_string(level + 1) + ".sp";
        write("b" + std::to_string(level) + ".sp",
              ".inc " + next + "\n.inc " + next + "\n.inc " + next + "\n.inc " + next + "\n");
    }
    write("b12.sp", ".model leaf nmos\n");
    // The chain is only 13 files deep, well under 64, so the budget and not the depth limit is
    // what must stop the expansion.
    options.max_depth = 64;
    const std::string root = ".include b0.sp\n";
    // Room for 1024 document overheads; each b file also costs its text, up to 48 bytes, so
    // somewhat fewer than 1024 fit.
    const std::uint64_t budget = 1024 * INCLUDED_DOCUMENT_OVERHEAD;
    const IncludeContext context = resolve_includes(root, parse_statements(root), options, loader, budget);
    // Between 900 and 1024 documents shows the budget was used nearly to the end and never
    // overrun.
    EXPECT_LT(context.documents.size(), 1024U);
    EXPECT_GT(context.documents.size(), 900U);
    // Refusals go on only while the rest of the budget pays for their warnings: less than one
    // more file's worth.
    ASSERT_FALSE(context.diagnostics.empty());
    // After the last accepted document less than one more document remains in the budget, which is
    // at most the overhead plus under 64 bytes of text, so only that many warning costs fit, plus
    // one.
    EXPECT_LE(context.diagnostics.size(), (INCLUDED_DOCUMENT_OVERHEAD + 64) / INCLUDE_DIAGNOSTIC_COST + 1);
    for (const NetlistDiagnostic& diagnostic : context.diagnostics) {
        // rfind from position 0 is a prefix test: every refusal reads "not readable", the same
        // wording as for big.sp above.
        EXPECT_EQ(diagnostic.message.rfind("include file not readable: ", 0), 0U) << diagnostic.message;
    }
}

// ---------------------------------------------------------------------------------------------
// Path lookup

TEST_F(IncludesTest, RelativePathsPreferTheIncludingFilesFolderThenLibraryPathsInOrder) {
    // x.sp exists in both library folders and not in the base folder, so only the order of
    // library_paths decides between them.
    write("lib1/x.sp", ".model from_lib1 nmos\n");
    write("lib2/x.sp", ".model from_lib2 nmos\n");
    write("lib2/only2.sp", ".model only2 nmos\n");
    write("lib1/local.sp", ".model from_lib nmos\n");
    write("sub/local.sp", ".model from_sub nmos\n");
    write("local.sp", ".model from_base nmos\n");
    // sub/a.sp includes local.sp, which exists in sub, in lib1 and in the base folder; the
    // including file's own folder must win.
    write("sub/a.sp", ".include local.sp\n");
    options.library_paths = {root_dir / "lib1", root_dir / "lib2"};
    const DocumentAnalysis result = analyze(".include x.sp\n.include only2.sp\n.include sub/a.sp\n.include local.sp\n");

    // Expected: x.sp from lib1, not lib2; only2.sp from lib2; local.sp inside sub/a.sp from sub;
    // the root's local.sp from the base folder, ahead of lib1.
    EXPECT_EQ(paths_of(result.includes),
              (std::vector<fs::path>{root_dir / "lib1/x.sp", root_dir / "lib2/only2.sp", root_dir / "sub/a.sp",
                                     root_dir / "sub/local.sp", root_dir / "local.sp"}));
    EXPECT_TRUE(result.includes.diagnostics.empty());
}

// lib/missing.sp exists, so finding it for the absent absolute path would prove that library paths
// were searched.
TEST_F(IncludesTest, AbsolutePathIsNeverLookedUpInLibraryPaths) {
    write("lib/missing.sp", ".model m nmos\n");
    write("present.sp", ".model p nmos\n");
    options.library_paths = {root_dir / "lib"};
    const std::string absent = (root_dir / "nope" / "missing.sp").string();
    const std::string present = (root_dir / "present.sp").string();
    const std::string root = ".include " + absent + "\n.include '" + present + "'\n";
    const DocumentAnalysis result = analyze(root);

    EXPECT_EQ(paths_of(result.includes), std::vector<fs::path>{root_dir / "present.sp"});
    // The not-found message shows the path as written, not as resolved.
    EXPECT_EQ(result.includes.diagnostics,
              std::vector<NetlistDiagnostic>{include_warning("include file not found: '" + absent + "'",
                                                             "spice/include-not-found", span_of(root, absent))});
}

// The file "a" and the folder "sub" exist; "gone" does not.
TEST_F(IncludesTest, ResolveIncludePathHandlesOddPaths) {
    write("a", "x");
    fs::create_directories(root_dir / "sub");
    // A NUL byte would cut the path short at the OS boundary and name another file.
    EXPECT_EQ(resolve_include_path(std::string_view("a\0b", 3), root_dir, {}), std::nullopt);
    // sub exists, so going through it and back up resolves to a, and the result is canonical.
    EXPECT_EQ(resolve_include_path("sub/../a", root_dir, {}), root_dir / "a");
    // ".." is not removed on paper: the lookup goes through the file system, so a missing folder
    // on the way makes the path fail even though it would simplify to a.
    EXPECT_EQ(resolve_include_path("gone/../a", root_dir, {}), std::nullopt);
    // Canonicalisation fails through a missing folder: the path comes back unchanged.
    EXPECT_EQ(canonical_or_raw(root_dir / "missing" / ".." / "a"), root_dir / "missing" / ".." / "a");
    // An embedded NUL makes canonicalisation fail too, so the raw path comes back.
    EXPECT_EQ(canonical_or_raw(fs::path(std::string("a\0b", 3))), fs::path(std::string("a\0b", 3)));
}

// A valid two-byte UTF-8 sequence passes through unchanged.
TEST(PathDisplayText, ShowsInvalidBytesAsReplacementCharacters) {
    EXPECT_EQ(path_display_text("/tmp/\xd1\x81.sp"), "/tmp/\xd1\x81.sp");
    // Each maximal invalid run becomes one U+FFFD: a truncated sequence, a stray continuation
    // byte, a surrogate encoding.
    EXPECT_EQ(path_display_text("a\xe2\x82.sp"), "a\xEF\xBF\xBD.sp");
    // Two stray continuation bytes give two replacement characters.
    EXPECT_EQ(path_display_text("\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // The surrogate encoding's three bytes give three replacement characters.
    EXPECT_EQ(path_display_text("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The folder name holds a byte that is not valid UTF-8, while root_dir itself is used unchanged in
// the expectation.
TEST_F(IncludesTest, MessagesShowNonUtf8PathsWithReplacementCharacter) {
    const fs::path folder = root_dir / "bad\xff";
    write("bad\xff/self.sp", ".include self.sp\n");
    fs::create_directories(folder / "dir.sp");
    options.base_dir = folder;
    // One directive closes a cycle and the other hits a directory, so both message forms that show
    // a resolved path are checked.
    const DocumentAnalysis result = analyze(".include self.sp\n.include dir.sp\n");

    // Only the invalid byte is replaced in the shown path; the warnings follow directive order.
    const std::string shown = root_dir.string() + "/bad\xEF\xBF\xBD/";
    ASSERT_EQ(result.includes.diagnostics.size(), 2U);
    EXPECT_EQ(result.includes.diagnostics[0].message, "include cycle involving '" + shown + "self.sp'");
    EXPECT_EQ(result.includes.diagnostics[1].message, "include file not readable: '" + shown + "dir.sp'");
}

// ---------------------------------------------------------------------------------------------
// Library sections

struct SectionCase {
    // Shown through SCOPED_TRACE so a failing case can be found.
    const char* name;
    // Whole text of models.lib for this case.
    std::string library;
    // Section as written in the root directive, in whatever case the case uses.
    std::string section;
    std::vector<std::string> defined;      // models the included document must define
    std::vector<std::string> not_defined;  // models it must not define
};

// Headers and .endl compare names without regard to case; a .endl naming another section, or a
// nested .lib header, does not end the open section, while a bare .endl does.
TEST_F(IncludesTest, LibrarySectionSelectsItsStatements) {
    const std::vector<SectionCase> cases{
        {"case-insensitive header and .endl",
         ".model before nmos\n.lib tt\n.model in_tt nmos\n.endl TT\n.model after nmos\n",
         "TT",
         {"in_tt"},
         {"before", "after"}},
        {".endl without a name closes",
         ".LIB Tt\n.model in_tt nmos\n.ENDL\n.model after nmos\n",
         "tt",
         {"in_tt"},
         {"after"}},
        {".endl with another name is kept",
         ".lib tt\n.model a nmos\n.endl ff\n.model b nmos\n.endl tt\n.model c nmos\n",
         "tt",
         {"a", "b"},
         {"c"}},
        {"nested header is kept inside", ".lib tt\n.lib ff\n.model x nmos\n.endl\n.model y nmos\n", "tt", {"x"}, {"y"}},
        {"sections of one name are joined",
         ".lib tt\n.model one nmos\n.endl\n.lib ff\n.model f nmos\n.endl\n"
         ".lib tt\n.model two nmos\n.endl\n",
         "tt",
         {"one", "two"},
         {"f"}},
        {"open section runs to the end", ".lib tt\n.model a nmos\n", "tt", {"a"}, {}},
        {"stray .endl outside is ignored",
         ".endl tt\n.model out nmos\n.lib tt\n.model in nmos\n",
         "tt",
         {"in"},
         {"out"}},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites models.lib before analysing it.
        write("models.lib", c.library);
        // Each case gets its own loader rather than the fixture's.
        DiskLoader fresh;
        const DocumentAnalysis result = analyze_document(".lib 'models.lib' " + c.section + "\n", options, fresh);
        ASSERT_EQ(result.includes.documents.size(), 1U);
        const IncludedDocument& document = result.includes.documents[0];
        // The section is stored as the directive wrote it, not as the library's header spells it.
        EXPECT_EQ(document.section, c.section);
        // The document keeps the whole file text; selection limits only the symbols taken from it.
        EXPECT_EQ(document.text(), c.library);
        for (const std::string& model : c.defined) {
            EXPECT_TRUE(defines_model(document, model)) << model;
        }
        for (const std::string& model : c.not_defined) {
            EXPECT_FALSE(defines_model(document, model)) << model;
        }
        // Every case finds its section, so none of them warns.
        EXPECT_TRUE(result.includes.diagnostics.empty());
    }
}

// ff has no header in the file; the header "empty" matches "EMPTY" without regard to case and
// holds no statements.
TEST_F(IncludesTest, MissingSectionIsReportedAndEmptySectionIsNot) {
    write("models.lib", ".lib tt\n.model a nmos\n.endl\n.lib empty\n.endl empty\n");
    const std::string root = ".lib models.lib ff\n.lib models.lib EMPTY\n";
    const DocumentAnalysis result = analyze(root);

    // The warning sits on the section token and names the path as written.
    EXPECT_EQ(result.includes.diagnostics,
              std::vector<NetlistDiagnostic>{include_warning("library section 'ff' not found in 'models.lib'",
                                                             "spice/lib-section-not-found", span_of(root, "ff"))});
    ASSERT_EQ(result.includes.documents.size(), 1U);
    // An empty section still yields a document and a link, only with no definitions.
    EXPECT_TRUE(result.includes.documents[0].symbols().definitions.empty());
    ASSERT_EQ(result.includes.links.size(), 1U);
    EXPECT_EQ(result.includes.links[0].section, "EMPTY");
    // The link keeps the section as written and the span of its token, for later lookups.
    EXPECT_EQ(result.includes.links[0].section_span, span_of(root, "EMPTY"));
    EXPECT_TRUE(result.includes.links[0].is_lib);
}

// The failed selection of ff leaves nothing on the chain, so the next directive in a.sp may enter
// models.lib again for tt.
TEST_F(IncludesTest, MissingSectionLeavesTheChain) {
    // After the failed selection the same file can still be entered from the same chain.
    write("models.lib", ".lib tt\n.model a nmos\n.endl\n");
    write("a.sp", ".lib models.lib ff\n.lib models.lib tt\n");
    const DocumentAnalysis result = analyze(".include a.sp\n");
    // models.lib appears once, for tt; the ff attempt added no document.
    EXPECT_EQ(paths_of(result.includes), (std::vector<fs::path>{root_dir / "a.sp", root_dir / "models.lib"}));
    ASSERT_EQ(result.includes.diagnostics.size(), 1U);
    // The only warning is the missing section; the second entry is no cycle.
    EXPECT_EQ(result.includes.diagnostics[0].code, "spice/lib-section-not-found");
}

// tt.sp and the nested ".lib 'models.lib' ff" lie in tt, ff.sp in ff, and ss.sp in ss, which is
// never selected.
TEST_F(IncludesTest, OnlyDirectivesInsideTheSelectedSectionAreFollowed) {
    const std::string library =
        ".lib tt\n.include tt.sp\n.lib 'models.lib' ff\n.endl tt\n.lib ff\n.include ff.sp\n.endl ff\n"
        ".lib ss\n.include ss.sp\n.endl ss\n";
    // The same file is entered once for tt and once for ff, each entry taking only its own
    // section's directives.
    write("models.lib", library);
    write("tt.sp", ".model tt_model nmos\n");
    write("ff.sp", ".model ff_model nmos\n");
    write("ss.sp", ".model ss_model nmos\n");
    const DocumentAnalysis result = analyze(".lib models.lib tt\n");

    // tt selects ff of its own file: another section is no cycle.
    EXPECT_EQ(paths_of(result.includes), (std::vector<fs::path>{root_dir / "models.lib", root_dir / "tt.sp",
                                                                root_dir / "models.lib", root_dir / "ff.sp"}));
    // The third document is models.lib entered again for ff, depth-first after tt.sp.
    EXPECT_EQ(result.includes.documents[2].section, std::optional<std::string>("ff"));
    // ss.sp is never read, so nothing outside the selected sections is followed.
    EXPECT_TRUE(result.includes.diagnostics.empty());
}

// The same file with the same section on the chain is a cycle, the section compared without
// regard to ASCII case; the same file with another section, or whole, is none.
TEST_F(IncludesTest, SectionCycles) {
    // Each case enters models.lib for tt and lists which occurrences of its own name close a
    // cycle.
    struct Case {
        const char* name;
        // Its .lib headers with one argument open sections; directives name models.lib with a path
        // and, for .lib, a section.
        std::string library;  // models.lib, entered from the root with section tt
        // Number of documents entered before the cycles stop the chain.
        std::size_t documents;
        std::vector<int> cycles;  // which appearances of "models.lib" in the library close a cycle
    };
    const std::vector<Case> cases{
        {"section selects itself", ".lib tt\n.lib 'models.lib' TT\n.endl\n", 1, {0}},
        {"two sections select each other",
         ".lib tt\n.lib models.lib ff\n.endl\n.lib ff\n.lib models.lib tt\n.endl\n",
         2,
         {1}},
        {"section includes its whole file, which includes itself", ".lib tt\n.include models.lib\n.endl\n", 2, {0}},
        {"whole file selects the section on the chain",
         ".lib tt\n.include models.lib\n.endl\n.lib models.lib tt\n",
         2,
         {0, 1}},
    };
    const std::string root = ".lib models.lib tt\n";
    // Cycle messages name the canonical path of the file entered again.
    const std::string message = "include cycle involving '" + (root_dir / "models.lib").string() + "'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("models.lib", c.library);
        const DocumentAnalysis result = analyze(root);
        EXPECT_EQ(result.includes.documents.size(), c.documents);
        std::vector<NetlistDiagnostic> expected;
        // Every expected warning keeps root_span on the root's own models.lib token.
        for (const int nth : c.cycles) {
            expected.push_back(include_warning(message, "spice/include-cycle",
                                               span_of(c.library, "models.lib", static_cast<std::size_t>(nth)),
                                               span_of(root, "models.lib")));
        }
        EXPECT_EQ(result.includes.diagnostics, expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Unknown models and the merged list

TEST_F(IncludesTest, UnknownModelWarningsAnsweredByIncludedDefinitionsAreDropped) {
    write("a.sp", ".include deep/b.sp\n");
    write("deep/b.sp", ".subckt amp in out\n.ends\n");
    write("models.lib", ".lib tt\n.model nch nmos\n.endl\n.lib ff\n.model pch_ff pmos\n.endl\n");
    const std::string root =
        ".include a.sp\n.lib models.lib tt\nX1 a b amp\nM1 d g s b nch\nM2 d g s b pch_ff\nX2 a b nowhere\n";
    const DocumentAnalysis result = analyze(root);

    std::vector<std::string> messages;
    for (const NetlistDiagnostic& diagnostic : result.analysis.diagnostics) {
        messages.push_back(diagnostic.message);
    }
    // Only the names no entered document defines stay, in the order they appear in the root.
    EXPECT_EQ(messages, (std::vector<std::string>{"'pch_ff' is not defined as a model or subcircuit",
                                                  "'nowhere' is not defined as a model or subcircuit"}));
}

// Past the limit, unknown models are counted, not kept: the warnings kept are the first by
// position of those that the included files leave, with the name as first written.
TEST_F(IncludesTest, UnknownModelWarningsPastTheLimitAreCountedNotKept) {
    // Defines m0, m2, up to m18: ten lowercase model names.
    std::string library;
    for (int i = 0; i < 20; i += 2) library += ".model m" + std::to_string(i) + " nmos\n";
    write("models.sp", library);
    std::string root = ".include models.sp\n";
    // The root uses M0 to M(limit+14), so the ten even names up to M18 are answered without regard
    // to case, leaving limit+5 warnings.
    const std::size_t names = KEPT_DIAGNOSTICS_PER_KIND + 15;
    for (std::size_t i = 0; i < names; ++i) root += "X" + std::to_string(i) + " a M" + std::to_string(i) + "\n";
    const DocumentAnalysis result = analyze(root);

    // What the unbounded road keeps of the root's own warnings.
    const Analysis whole = analyze_text(root, options.dialect, parse_statements(root), false);
    std::vector<NetlistDiagnostic> expected;
    for (const NetlistDiagnostic& diagnostic : whole.diagnostics) {
        if (keep_root_diagnostic(diagnostic, whole.symbols, result.includes)) expected.push_back(diagnostic);
    }
    ASSERT_EQ(expected.size(), names - 10);
    // M0 is answered by m0, so the first warning left is M1.
    EXPECT_EQ(expected[0].message, "'M1' is not defined as a model or subcircuit");
    // limit+5 warnings survive and only the limit is kept, so five are counted as omitted.
    EXPECT_EQ(result.analysis.omitted_diagnostics, 5U);
    expected.resize(KEPT_DIAGNOSTICS_PER_KIND);
    EXPECT_EQ(result.analysis.diagnostics, expected);
}

// A reference is answered by a binned model in an included file; renaming the bins away, or
// keeping them outside the selected section, leaves the warning at the first use.
TEST_F(IncludesTest, BinnedModelsInIncludedFilesAnswerUnknownModelWarnings) {
    // warned is whether the first use of nch must still warn.
    struct Case {
        std::string directive;
        std::string library;
        bool warned;
    };
    // nch.1/nch.2 and NCH.10 answer nch through their bins, without regard to case; pch.1 does
    // not; bins inside tt count when tt is selected and not when ff is.
    const std::vector<Case> cases = {
        {".include models.sp", ".model nch.1 nmos\n.model nch.2 nmos\n.subckt XOR a b\n.ends\n", false},
        {".include models.sp", ".model NCH.10 nmos\n.subckt xor a b\n.ends\n", false},
        {".include models.sp", ".model pch.1 pmos\n.subckt XOR a b\n.ends\n", true},
        {".lib models.sp tt", ".lib tt\n.model nch.1 nmos\n.subckt XOR a b\n.ends\n.endl\n", false},
        {".lib models.sp ff", ".lib tt\n.model nch.1 nmos\n.endl\n.lib ff\n.subckt XOR a b\n.ends\n.endl\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directive + " of «" + c.library + "»");
        write("models.sp", c.library);
        // m2 uses NCH and X1 uses XOR, which every library defines, so a warning if any appears
        // only at the first nch.
        const std::string root = c.directive + "\nm1 d g s b nch L=0.6u\nm2 d g s b NCH\nX1 1 2 XOR params: p1=1\n";
        const DocumentAnalysis result = analyze(root);
        std::vector<NetlistDiagnostic> expected;
        if (c.warned) {
            // span_of finds the first "nch" in the root text, which is m1's model name, since the
            // directive line contains no such text.
            expected.push_back(include_warning("'nch' is not defined as a model or subcircuit", "spice/unknown-model",
                                               span_of(root, "nch")));
        }
        EXPECT_EQ(result.analysis.diagnostics, expected);
    }
}

// The name between the first two single quotes is returned, an empty one included; fewer than two
// quotes gives nullopt.
TEST(QuotedName, TakesTheTextBetweenTheFirstTwoQuotes) {
    EXPECT_EQ(quoted_name("'amp' is not defined as a model or subcircuit"), "amp");
    EXPECT_EQ(quoted_name("x '' y"), "");
    EXPECT_EQ(quoted_name("'a'b'"), "a");
    EXPECT_EQ(quoted_name("only 'one quote"), std::nullopt);
    EXPECT_EQ(quoted_name("none"), std::nullopt);
}

// Amp is a subcircuit and p only a parameter; the context is empty, so only the root's own table
// can answer a name.
TEST(KeepRootDiagnostic, DropsOnlyUnknownModelWarningsWithADefinedName) {
    SymbolTable root;
    add_definition(root, NameKind::Subckt, "Amp", Span{0, 3});
    add_definition(root, NameKind::Param, "p", Span{0, 1});
    const IncludeContext context;
    const auto diagnostic = [](std::string message, std::optional<std::string> code) {
        return NetlistDiagnostic{std::move(message), std::move(code), Span{}, Severity::Warning, std::nullopt};
    };
    const std::string unknown = "spice/unknown-model";
    // 'amp' matches the subcircuit Amp without regard to case, so the warning is dropped.
    EXPECT_FALSE(
        keep_root_diagnostic(diagnostic("'amp' is not defined as a model or subcircuit", unknown), root, context));
    // A parameter of that name does not answer an unknown-model warning.
    EXPECT_TRUE(keep_root_diagnostic(diagnostic("'p' is not defined as a model or subcircuit", "spice/unknown-model"),
                                     root, context));
    // Other codes are kept whatever name they quote.
    EXPECT_TRUE(keep_root_diagnostic(diagnostic("'amp' is not defined", "spice/duplicate-name"), root, context));
    // With no quoted name there is nothing to look up, so the warning is kept.
    EXPECT_TRUE(keep_root_diagnostic(diagnostic("amp is not defined", "spice/unknown-model"), root, context));
}

// a.sp is entered twice, so its missing include is found twice, once under each root directive.
TEST_F(IncludesTest, NestedProblemsCarryTheRootDirectiveAndDuplicatesMerge) {
    const std::string a = "* a\n.include missing.sp\n";
    write("a.sp", a);
    const std::string root = ".include a.sp\n.include ./a.sp\n.include gone.sp\n";
    const DocumentAnalysis result = analyze(root);

    const NetlistDiagnostic first = include_warning("include file not found: 'missing.sp'", "spice/include-not-found",
                                                    span_of(a, "missing.sp"), span_of(root, "a.sp"));
    NetlistDiagnostic second = first;
    second.root_span = span_of(root, "./a.sp");
    const NetlistDiagnostic own =
        include_warning("include file not found: 'gone.sp'", "spice/include-not-found", span_of(root, "gone.sp"));
    // The include list keeps both copies, told apart only by root_span, followed by the root's own
    // warning.
    EXPECT_EQ(result.includes.diagnostics, (std::vector<NetlistDiagnostic>{first, second, own}));
    // Sorted by span and de-duplicated by span and message: one copy of the nested warning.
    std::vector<NetlistDiagnostic> merged{first, own};
    // stable_sort keeps equal spans in their original order, and the merged list expects one copy
    // of the nested warning.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& l, const auto& r) {
        return std::pair(l.span.start, l.span.end) < std::pair(r.span.start, r.span.end);
    });
    EXPECT_EQ(result.analysis.diagnostics, merged);
}

// Root warnings are ordered ahead of include problems when their spans are equal.
TEST_F(IncludesTest, RootDiagnosticsComeBeforeIncludeProblemsAtTheSameSpan) {
    // The nested warning's span (5..10 in a.sp) equals the root's ".ends" line (5..10).
    write("a.sp", ".inc abcde\n");
    // "*234\n" is five bytes, so ".ends" covers 5 to 10, as does "abcde" in ".inc abcde\n".
    const std::string root = "*234\n.ends\n.include a.sp\n";
    const DocumentAnalysis result = analyze(root);

    ASSERT_EQ(result.analysis.diagnostics.size(), 2U);
    EXPECT_EQ(result.analysis.diagnostics[0].message, "unexpected .ends without .subckt");
    EXPECT_EQ(result.analysis.diagnostics[0].span, (Span{5, 10}));
    EXPECT_EQ(result.analysis.diagnostics[1].message, "include file not found: 'abcde'");
    EXPECT_EQ(result.analysis.diagnostics[1].span, (Span{5, 10}));
}

// ---------------------------------------------------------------------------------------------
// Extracted mode

TEST_F(IncludesTest, ExtractedRuleForRootAndIncludedDocuments) {
    // threshold is the extracted_byte_threshold; the two flags are the expected results for the
    // root and for a.sp.
    struct Case {
        AnalysisMode mode;
        std::uint64_t threshold;
        bool root_extracted;
        bool included_extracted;
    };
    // The root text is 14 bytes, the included text 30; a length equal to the threshold counts.
    const std::string root = ".include a.sp\n";
    // 10 + 20 bytes: a.sp is 30 bytes long, against the root's 14.
    write("a.sp", "R1 a b 1k\n*234567890123456789\n");
    ASSERT_EQ(root.size(), 14U);
    // Auto extracts each text at or above the threshold; Full never extracts the root but still
    // applies the threshold to a.sp; Extracted extracts both regardless.
    const std::vector<Case> cases{
        {AnalysisMode::Auto, 14, true, true},        {AnalysisMode::Auto, 15, false, true},
        {AnalysisMode::Auto, 30, false, true},       {AnalysisMode::Auto, 31, false, false},
        {AnalysisMode::Full, 14, false, true},       {AnalysisMode::Full, 31, false, false},
        {AnalysisMode::Extracted, 1000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " threshold " << c.threshold);
        options.analysis_mode = c.mode;
        options.extracted_byte_threshold = c.threshold;
        const DocumentAnalysis result = analyze(root);
        EXPECT_EQ(result.analysis.extracted, c.root_extracted);
        ASSERT_EQ(result.includes.documents.size(), 1U);
        // Extracted mode records no element occurrences.
        EXPECT_EQ(result.includes.documents[0].symbols().occurrences.empty(), c.included_extracted);
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups on a stored context

TEST_F(IncludesTest, IncludeLinkAtFindsPathAndSectionTokens) {
    // The library has headers TT and tt; the first one is what a section link should point at.
    const std::string library = "* lib\n.lib TT\n.model a nmos\n.endl\n.lib tt\n";
    write("models.lib", library);
    write("a.sp", ".model b nmos\n");
    const std::string root = ".include a.sp\n.lib 'models.lib' tt\n.include nothere.sp\n";
    const DocumentAnalysis result = analyze(root);
    const IncludeContext& context = result.includes;

    const Span path = span_of(root, "a.sp");
    // Both ends of the path span count as on the token, the end offset included.
    for (const std::size_t offset : {path.start, path.end}) {
        const std::optional<IncludeTarget> target = include_link_at(context, offset);
        ASSERT_TRUE(target.has_value()) << offset;
        EXPECT_EQ(target->document->path, root_dir / "a.sp");
        // A path token points at the document as a whole, so the span is empty.
        EXPECT_EQ(target->span, Span{});
    }
    const Span lib_path = span_of(root, "models.lib");
    const std::optional<IncludeTarget> on_path = include_link_at(context, lib_path.start + 1);
    ASSERT_TRUE(on_path.has_value());
    EXPECT_EQ(on_path->document->path, root_dir / "models.lib");
    EXPECT_EQ(on_path->span, Span{});

    const Span section = span_of(root, "tt");
    // The end offset of the section token still finds the link.
    const std::optional<IncludeTarget> on_section = include_link_at(context, section.end);
    ASSERT_TRUE(on_section.has_value());
    EXPECT_EQ(on_section->span, span_of(library, "TT"));  // the first header of that name

    // An unresolved include makes no link, so nothing is found on its path.
    EXPECT_EQ(include_link_at(context, span_of(root, "nothere.sp").start), std::nullopt);
    EXPECT_EQ(include_link_at(context, 0), std::nullopt);  // on ".include", not on the path
}

TEST(IncludeLinkAt, SectionTokenWithoutHeaderInTargetGivesEmptySpan) {
    // Built by hand: the document's text has no .lib header at all.
    IncludeContext context;
    context.documents.push_back(IncludedDocument{
        "/x/models.lib", std::make_shared<const IncludedFile>(IncludedFile{".model a nmos\n", {}}), "tt"});
    // A .lib link to the same path with section tt; its section token covers 17 to 19, which
    // contains offset 18.
    context.links.push_back(IncludeLink{true, "/x/models.lib", "tt", Span{5, 15}, Span{17, 19}});
    const std::optional<IncludeTarget> target = include_link_at(context, 18);
    ASSERT_TRUE(target.has_value());
    // The result points into context.documents itself, so it stays valid only while that vector is
    // unchanged.
    EXPECT_EQ(target->document, &context.documents[0]);
    EXPECT_EQ(target->span, Span{});
    // A link whose target is no longer among the documents finds nothing.
    context.documents[0].path = "/y/models.lib";
    EXPECT_EQ(include_link_at(context, 18), std::nullopt);
}

// A model anywhere, exact or binned (its first bin in text order), wins over a subcircuit in an
// earlier document.
TEST_F(IncludesTest, FindDefinitionPrefersAModelInAnyDocument) {
    // a.sp defines subcircuits Shared, only_sub and nch.
    const std::string a = ".subckt Shared in out\n.ends\n.subckt only_sub a\n.ends\n.subckt nch a b\n.ends\n";
    // b.sp defines the model shared and the bins nch.2 then NCH.1, in that text order.
    const std::string b = "* b\n.model shared nmos\n.model nch.2 nmos\n.model NCH.1 nmos\n";
    write("a.sp", a);
    write("b.sp", b);
    const DocumentAnalysis result = analyze(".include a.sp\n.include b.sp\n");

    struct Case {
        const char* name;
        std::size_t document;
        NameKind kind;
        Span span;
    };
    // SHARED finds b's model over a's subcircuit; only_sub has no model, so its subcircuit is
    // found; Nch finds the bin nch.2, first in text order, over a's subcircuit nch.
    const Case cases[] = {
        {"SHARED", 1, NameKind::Model, span_of(b, "shared")},
        {"only_sub", 0, NameKind::Subckt, span_of(a, "only_sub")},
        {"Nch", 1, NameKind::Model, span_of(b, "nch.2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<IncludedDefinition> found = find_definition_in_includes(result.includes, c.name);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->document, &result.includes.documents[c.document]);
        EXPECT_EQ(found->kind, c.kind);
        EXPECT_EQ(found->name_span, c.span);
    }
    // A name defined nowhere gives nullopt.
    EXPECT_EQ(find_definition_in_includes(result.includes, "absent"), std::nullopt);
}

}  // namespace
}  // namespace spice
